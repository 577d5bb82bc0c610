import { useEffect, useState } from "react";
import { BUILD, formatBuildTime } from "../build-info";
import { ProductMark } from "../brand";
import { BareTitleBar } from "../main-frame/BareTitleBar";

export const SPLASH_BLOCK_MS = 1400;
export const SPLASH_FADE_MS = 400;
export const SPLASH_REMOVE_MS = 1800;

type Phase = "shown" | "fading" | "gone";

/** Blocks the window for 1400 ms, fades for 400 ms, is gone at 1800 ms. */
export function Splash() {
  const [phase, setPhase] = useState<Phase>("shown");
  useEffect(() => {
    const fade = setTimeout(() => setPhase("fading"), SPLASH_BLOCK_MS);
    const remove = setTimeout(() => setPhase("gone"), SPLASH_REMOVE_MS);
    return () => {
      clearTimeout(fade);
      clearTimeout(remove);
    };
  }, []);
  if (phase === "gone") return null;
  return (
    <div
      className={`zl-splash${phase === "fading" ? " zl-splash-fading" : ""}`}
      data-testid="splash"
      aria-hidden={phase === "fading"}
    >
      <BareTitleBar />
      <div className="zl-splash-center">
        <div className="zl-splash-mark">
          <ProductMark size={72} className="zl-mark-splash" />
        </div>
        <div className="zl-splash-name">Zenlark</div>
        <div className="zl-splash-tagline">AI workbench for information workers</div>
        <div className="zl-splash-bar">
          <span className="zl-splash-bar-glow" />
        </div>
      </div>
      <div className="zl-splash-build">
        <div>{[`v${BUILD.version}`, BUILD.revision, BUILD.channel].join(" · ")}</div>
        <div>built {formatBuildTime(BUILD.time)}</div>
      </div>
    </div>
  );
}
