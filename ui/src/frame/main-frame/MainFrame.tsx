import { createElement, Suspense, useState } from "react";
import { TabBar } from "../tabs/TabBar";
import { TabHost } from "../tabs/TabHost";
import { useRegistry } from "../../app/registry";
import { AboutDialog } from "./AboutDialog";
import { KeyRefusedBanner } from "./KeyRefusedBanner";
import { UndoNotice } from "../root/UndoNotice";
import { Navigation } from "./Navigation";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";

export function MainFrame() {
  const [aboutOpen, setAboutOpen] = useState(false);
  const Panel = useRegistry((r) => r.panel);
  const overlays = useRegistry((r) => r.overlays);
  return (
    <div className="zl-frame">
      <TitleBar onAbout={() => setAboutOpen(true)} />
      <KeyRefusedBanner />
      <div className="zl-frame-body">
        <Navigation />
        <main className="zl-main">
          <TabBar />
          <TabHost />
          <Suspense fallback={null}>{Panel && createElement(Panel)}</Suspense>
        </main>
      </div>
      <StatusBar />
      <AboutDialog open={aboutOpen} onClose={() => setAboutOpen(false)} />
      <UndoNotice />
      <Suspense fallback={null}>
        {overlays.map((overlay, i) => createElement(overlay, { key: i }))}
      </Suspense>
    </div>
  );
}
