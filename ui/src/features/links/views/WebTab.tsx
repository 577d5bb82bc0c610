import { useEffect, useState, type ComponentProps } from "react";
import { useCovers } from "../../../components";
import { hasBridge } from "../../../platform/bridge/bridge";
import type { WebTab as WebTabView } from "../../../app/registry";
import {
  afterTwoFrames,
  createChildWebview,
  type Area,
  type ChildWebview,
  type WebTabPhase,
} from "../child-webview";
import "./links.css";

type Props = ComponentProps<WebTabView>;

interface TabState {
  phase: WebTabPhase;
  error: string;
}

/** Creates the tab's child web view and closes it when the tab closes. */
function useChildWebview(url: string, tabId: string) {
  const [state, setState] = useState<TabState>({
    phase: hasBridge() ? "loading" : "fallback",
    error: "",
  });
  const [view, setView] = useState<ChildWebview | null>(null);

  useEffect(() => {
    if (!hasBridge()) return;
    let ended = false;
    let created: ChildWebview | null = null;
    const cancelFrames = afterTwoFrames(() => {
      void createChildWebview(url, tabId).then((outcome) => {
        if (!outcome.ok) {
          if (!ended) setState({ phase: "error", error: outcome.error });
          return;
        }
        created = outcome.view;
        // The tab closed while the host was still creating its view.
        if (ended) created.close();
        else {
          setView(created);
          setState({ phase: "ready", error: "" });
        }
      });
    });
    return () => {
      ended = true;
      cancelFrames();
      created?.close();
      setView(null);
    };
  }, [url, tabId]);

  return { ...state, view };
}

/**
 * Keeps the web view over the content area while `shown`, following every
 * change of the area's size and of the window's, and out of the window otherwise.
 */
function usePlacement(view: ChildWebview | null, layer: HTMLDivElement | null, shown: boolean) {
  useEffect(() => {
    if (!view || !layer) return;
    if (!shown) {
      view.hide();
      return;
    }
    const place = () => {
      const rect: Area = layer.getBoundingClientRect();
      if (rect.width >= 1 && rect.height >= 1) view.move(rect);
    };
    const cancelFrames = afterTwoFrames(place);
    const observer = new ResizeObserver(place);
    observer.observe(layer);
    window.addEventListener("resize", place);
    return () => {
      cancelFrames();
      observer.disconnect();
      window.removeEventListener("resize", place);
    };
  }, [view, layer, shown]);
}

/** One open "webview" tab: a child web view of the host, or an inline frame without the host. */
export function WebTab(props: Props) {
  // A new address is a new page: a fresh web view, from "loading" again.
  return <AddressTab key={props.url} {...props} />;
}

function AddressTab({ tabId, url, title, active }: Props) {
  const { phase, error, view } = useChildWebview(url, tabId);
  const [layer, setLayer] = useState<HTMLDivElement | null>(null);
  // The document's menus and dialogs are drawn below any child web view, so
  // the page steps out of the window while one is open.
  const covered = useCovers((s) => s.count > 0);
  usePlacement(view, layer, active && !covered);

  if (phase === "fallback") {
    if (!active) return null;
    return (
      <div className="zl-webtab zl-webtab-fallback">
        <div className="zl-webtab-bar">
          <input className="zl-input" readOnly value={url} aria-label="Address" />
          <a href={url} target="_blank" rel="noreferrer">
            Open
          </a>
        </div>
        <iframe
          className="zl-webtab-frame"
          src={url}
          title={title}
          sandbox="allow-same-origin allow-scripts allow-popups allow-forms allow-top-navigation"
        />
      </div>
    );
  }

  return (
    <div ref={setLayer} className="zl-webtab" hidden={!active}>
      {active && phase === "loading" && (
        <div className="zl-webtab-note" role="status">
          <span className="zl-spinner" aria-hidden="true" />
          Embedding {title}...
        </div>
      )}
      {active && phase === "error" && (
        <div className="zl-webtab-note">
          <p className="zl-webtab-error-title">Webview Error</p>
          <pre className="zl-webtab-error">{error}</pre>
          <a href={url} target="_blank" rel="noreferrer">
            Open in browser instead
          </a>
        </div>
      )}
    </div>
  );
}
