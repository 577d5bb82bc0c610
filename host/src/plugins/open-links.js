// Links that ask for a new window open in the system's browser or mail program.
(() => {
  const external = /^(https?:\/\/|mailto:|tel:)/i;
  document.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link || link.target !== "_blank" || !external.test(link.href)) return;
    event.preventDefault();
    window.__ZENLARK_BRIDGE__?.invoke("plugin:shell|open", { path: link.href }).catch((error) => {
      console.error("[shell] open failed", error);
    });
  });
})();
