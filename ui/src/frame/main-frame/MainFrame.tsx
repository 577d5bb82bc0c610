import { createElement, useState } from "react";
import { LazySlot } from "../../components";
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
          <LazySlot>{Panel && createElement(Panel)}</LazySlot>
        </main>
      </div>
      <StatusBar />
      <AboutDialog open={aboutOpen} onClose={() => setAboutOpen(false)} />
      <UndoNotice />
      <LazySlot>{overlays.map((overlay, i) => createElement(overlay, { key: i }))}</LazySlot>
    </div>
  );
}
