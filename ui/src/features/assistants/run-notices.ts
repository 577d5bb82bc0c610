// A run started from an editor that ends while its tab is not shown is
// announced: by a desktop notification where the platform grants one, else
// by a notice in the window that goes away by itself.
import { create } from "zustand";
import { useTabsStore } from "../../app/tabs-store";
import type { RunResult } from "./run-result";

const NOTICE_MS = 6000;

export interface RunNotice {
  id: number;
  text: string;
}

export const useRunNotices = create<{ notices: RunNotice[] }>()(() => ({ notices: [] }));

let counter = 0;

function dismiss(id: number): void {
  useRunNotices.setState((s) => ({ notices: s.notices.filter((n) => n.id !== id) }));
}

export function runNoticeText(name: string, result: RunResult): string {
  return `${name || "Untitled"}: ${result.success ? "run finished" : "run failed"}`;
}

/** Announces the end of a run started in the tab `tabId` unless that tab is in view. */
export function announceRunEnd(tabId: string, name: string, result: RunResult): void {
  const inView =
    useTabsStore.getState().activeTabId === tabId && document.visibilityState === "visible";
  if (inView) return;
  const text = runNoticeText(name, result);
  if (typeof Notification !== "undefined" && Notification.permission === "granted") {
    new Notification("Zenlark", { body: text });
    return;
  }
  const id = ++counter;
  useRunNotices.setState((s) => ({ notices: [...s.notices, { id, text }] }));
  setTimeout(() => dismiss(id), NOTICE_MS);
}
