import { afterAll, beforeAll, expect, test } from "vitest";
import { startHostWindow, type HostWindow } from "../harness/host-window";

let host: HostWindow;

beforeAll(async () => {
  host = await startHostWindow();
});

afterAll(async () => {
  await host?.close();
});

test("the host window shows the embedded document with the bridge injected", async () => {
  await expect.poll(() => host.execute<string>("return document.title")).toBe("Zenlark");
  expect(await host.execute<string>("return typeof window.__ZENLARK_BRIDGE__?.invoke")).toBe(
    "function",
  );
  // The title is in the document itself; the interface renders once its
  // module has loaded, which takes a moment longer on a busy machine.
  await expect
    .poll(() => host.execute<number>("return document.querySelectorAll('#root > *').length"))
    .toBeGreaterThan(0);
});

test("the window opens at its configured size", async () => {
  const rect = await host.windowRect();
  expect([rect.width, rect.height]).toEqual([1280, 800]);
});
