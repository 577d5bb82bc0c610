// Turns an e-mail's HTML body into a document for a sandboxed frame: active
// content removed by DOMPurify, remote images held back until the reader asks,
// and a content security policy that refuses every other remote load (style
// sheets, fonts, CSS url() images), whatever slipped through.
import DOMPurify from "dompurify";

const REMOTE = /^\s*(https?:)?\/\//i;

export interface MailDocument {
  /** The whole document for the frame's srcdoc. */
  html: string;
  /** How many remote images are held back. */
  blockedImages: number;
}

const STYLE = `body{margin:0;padding:12px 16px;font:14px/1.5 system-ui,sans-serif;color:#1f2328;
background:#fff;word-wrap:break-word}a{color:#6d28d9;text-decoration:underline}
img{max-width:100%;height:auto}td,th{border:1px solid #d0d7de;padding:4px 8px}
th{background:#f6f8fa}table{border-collapse:collapse}`;

export function mailDocument(body: string, showImages: boolean): MailDocument {
  let blockedImages = 0;
  const purify = DOMPurify();
  purify.addHook("afterSanitizeAttributes", (node) => {
    if (node.tagName === "A" && node.hasAttribute("href")) {
      node.setAttribute("target", "_blank");
      node.setAttribute("rel", "noopener noreferrer");
    }
    for (const attribute of ["src", "srcset", "background", "poster"]) {
      const value = node.getAttribute(attribute);
      if (value && REMOTE.test(value) && !showImages) {
        node.removeAttribute(attribute);
        if (node.tagName === "IMG") blockedImages += 1;
      }
    }
  });
  const clean = purify.sanitize(body, {
    FORBID_TAGS: [
      "form",
      "input",
      "button",
      "textarea",
      "select",
      "iframe",
      "frame",
      "object",
      "embed",
      "base",
      "link",
      "meta",
    ],
    FORBID_ATTR: ["action", "formaction"],
    WHOLE_DOCUMENT: false,
  });
  const images = showImages ? "img-src data: cid: http: https:;" : "img-src data: cid:;";
  const policy = `default-src 'none'; ${images} style-src 'unsafe-inline'; font-src data:`;
  const html = `<!doctype html><html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${policy}">
<style>${STYLE}</style></head><body>${clean}</body></html>`;
  return { html, blockedImages };
}
