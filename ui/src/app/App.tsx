import { useEffect, useRef } from "react";
import "../frame/frame.css";
import { endSignedIn, runSignedInDuties, runUnloadDuties } from "./lifecycle";
import { BareTitleBar } from "../frame/main-frame/BareTitleBar";
import { MainFrame } from "../frame/main-frame/MainFrame";
import { applyTheme, usePreferencesStore } from "./preferences-store";
import { Splash } from "../frame/root/Splash";
import { scheduleUpdateChecks } from "../frame/root/update-check";
import { handleZoomKey } from "../frame/root/zoom-keys";
import { useSessionStore } from "../frame/session-store";
import { refreshSession } from "../frame/session-check";
import { SignInView } from "../frame/signin/SignInView";
import { StorageNotices } from "../frame/root/StorageNotices";

/** The root view: splash, then the frame when signed in, else sign-in. */
export function App() {
  const isAuthenticated = useSessionStore((s) => s.isAuthenticated);
  const restoring = useSessionStore((s) => s.restoring);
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

  // The document's end: the page going away (a reload, a navigation) or this
  // root view torn down. A request sent at "pagehide" is cancelled with the
  // document before it reaches the host, so "beforeunload", which comes while
  // the old document still lives, is the moment that counts; the others
  // catch the ends it misses.
  useEffect(() => {
    let ended = false;
    const end = () => {
      if (ended) return;
      ended = true;
      runUnloadDuties();
    };
    window.addEventListener("beforeunload", end);
    window.addEventListener("pagehide", end);
    return () => {
      window.removeEventListener("beforeunload", end);
      window.removeEventListener("pagehide", end);
      end();
      // A view mounted again (as development mode does) is signed in afresh.
      wasSignedIn.current = false;
      endSignedIn();
    };
  }, []);

  useEffect(() => {
    if (isAuthenticated && !wasSignedIn.current) {
      runSignedInDuties();
      // A stored key signs in before anyone asked whose it is.
      if (!useSessionStore.getState().user) void refreshSession();
    }
    if (!isAuthenticated) endSignedIn();
    wasSignedIn.current = isAuthenticated;
  }, [isAuthenticated]);

  useEffect(() => {
    window.addEventListener("keydown", handleZoomKey);
    const stopUpdates = scheduleUpdateChecks();
    return () => {
      window.removeEventListener("keydown", handleZoomKey);
      stopUpdates();
    };
  }, []);

  return (
    <>
      {restoring ? <BareTitleBar /> : isAuthenticated ? <MainFrame /> : <SignInView />}
      <Splash />
      <StorageNotices />
    </>
  );
}
