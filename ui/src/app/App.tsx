import { useEffect, useRef } from "react";
import "../frame/frame.css";
import { runSignedInDuties, runUnloadDuties } from "./lifecycle";
import { MainFrame } from "../frame/main-frame/MainFrame";
import { applyTheme, usePreferencesStore } from "./preferences-store";
import { Splash } from "../frame/root/Splash";
import { scheduleUpdateChecks } from "../frame/root/update-check";
import { handleZoomKey } from "../frame/root/zoom-keys";
import { useSessionStore } from "../frame/session-store";
import { SignInView } from "../frame/signin/SignInView";
import { StorageNotices } from "../frame/root/StorageNotices";

/** The root view: splash, then the frame when signed in, else sign-in. */
export function App() {
  const isAuthenticated = useSessionStore((s) => s.isAuthenticated);
  const theme = usePreferencesStore((s) => s.theme);
  const wasSignedIn = useRef(false);

  useEffect(() => {
    applyTheme(theme);
    if (theme !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia("(prefers-color-scheme: dark)");
    const follow = () => applyTheme("system");
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);

  useEffect(() => {
    if (isAuthenticated && !wasSignedIn.current) runSignedInDuties();
    wasSignedIn.current = isAuthenticated;
  }, [isAuthenticated]);

  useEffect(() => {
    window.addEventListener("keydown", handleZoomKey);
    const stopUpdates = scheduleUpdateChecks();
    window.addEventListener("pagehide", runUnloadDuties);
    return () => {
      window.removeEventListener("keydown", handleZoomKey);
      window.removeEventListener("pagehide", runUnloadDuties);
      stopUpdates();
    };
  }, []);

  return (
    <>
      {isAuthenticated ? <MainFrame /> : <SignInView />}
      <Splash />
      <StorageNotices />
    </>
  );
}
