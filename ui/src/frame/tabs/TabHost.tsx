import { LayoutGrid } from "lucide-react";
import { Suspense } from "react";
import { EmptyState } from "../../components";
import { useTabsStore } from "../../app/tabs-store";
import { useRegistry } from "../../app/registry";
import { ErrorBoundary } from "./ErrorBoundary";
import { FRAME_VIEWS } from "./frame-views";
import { ViewLoading } from "./ViewLoading";

/** Shows only the active tab's view; web tabs live on for every open web tab. */
export function TabHost() {
  const tabs = useTabsStore((s) => s.tabs);
  const activeTabId = useTabsStore((s) => s.activeTabId);
  const views = useRegistry((r) => r.views);
  const WebTab = useRegistry((r) => r.webTab);
  const registering = useRegistry((r) => r.registering);
  const active = tabs.find((t) => t.id === activeTabId);

  let content;
  if (!active) {
    content = (
      <EmptyState
        icon={<LayoutGrid size={22} />}
        title="No tab selected"
        description="Open a tab from the sidebar or click +"
      />
    );
  } else if (active.type !== "webview") {
    const View = views[active.type] ?? FRAME_VIEWS[active.type];
    content = (
      // A fresh boundary per tab id: switching tabs never inherits an error.
      <ErrorBoundary key={active.id}>
        {View ? (
          <Suspense fallback={<ViewLoading />}>
            <View tab={active} />
          </Suspense>
        ) : registering ? (
          <ViewLoading />
        ) : (
          <EmptyState title="Unknown tab type" />
        )}
      </ErrorBoundary>
    );
  }

  return (
    <div
      className="zl-tabhost"
      role="tabpanel"
      aria-labelledby={active ? `tab-${active.id}` : undefined}
    >
      {content}
      <Suspense fallback={null}>
        {WebTab &&
          tabs
            .filter((t) => t.type === "webview" && typeof t.data?.url === "string" && t.data.url)
            .map((t) => (
              <WebTab
                key={t.id}
                tabId={t.id}
                url={t.data!.url as string}
                title={t.title}
                active={t.id === activeTabId}
              />
            ))}
      </Suspense>
    </div>
  );
}
