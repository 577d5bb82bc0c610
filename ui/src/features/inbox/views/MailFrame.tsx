import { useEffect, useMemo, useRef, useState } from "react";
import { Button } from "../../../components";
import { openExternal } from "../../../platform/bridge/open-external";
import { mailDocument } from "../mail-html";

// The frame runs no script (no allow-scripts); allow-same-origin only lets
// this document reach in to size the frame and send link clicks to the
// system browser.
// The parent keys it by message, so "Show images" starts off for each one.
export function MailFrame({ html }: { html: string }) {
  const [showImages, setShowImages] = useState(false);
  const frame = useRef<HTMLIFrameElement>(null);
  const document = useMemo(() => mailDocument(html, showImages), [html, showImages]);
  const [height, setHeight] = useState(200);

  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    const onLoad = () => {
      const inner = element.contentDocument;
      if (!inner) return;
      setHeight(inner.documentElement.scrollHeight + 8);
      inner.addEventListener("click", (event) => {
        const link = (event.target as Element | null)?.closest?.("a[href]");
        if (!link) return;
        event.preventDefault();
        const href = link.getAttribute("href") ?? "";
        if (/^(https?:|mailto:)/i.test(href)) void openExternal(href);
      });
    };
    element.addEventListener("load", onLoad);
    return () => element.removeEventListener("load", onLoad);
  }, [document]);

  return (
    <div className="inbox-html">
      {document.blockedImages > 0 && !showImages && (
        <div className="inbox-images-note">
          Remote images are hidden.{" "}
          <Button size="sm" variant="outline" onClick={() => setShowImages(true)}>
            Show images
          </Button>
        </div>
      )}
      <iframe
        ref={frame}
        title="Message body"
        sandbox="allow-same-origin"
        srcDoc={document.html}
        style={{ height }}
      />
    </div>
  );
}
