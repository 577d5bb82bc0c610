// Steps through the interface in the real host window that several flows share.
import { readdirSync, readFileSync } from "node:fs";
import { expect } from "vitest";
import type { RunningGateway } from "../harness/gateway";
import type { HostWindow } from "../harness/host-window";

/** Waits until the interface has rendered and the splash is gone. */
export async function waitForInterface(host: HostWindow): Promise<void> {
  await expect
    .poll(
      () =>
        host.execute<boolean>(
          "return !!document.querySelector('#root > *') && !document.querySelector('[data-testid=splash]')",
        ),
      { timeout: 10_000 },
    )
    .toBe(true);
}

/**
 * A script click on the first menu item or button whose text starts with
 * `text`, once there is one: views and navigation lists load on first use.
 */
export const clickText = (host: HostWindow, role: string, text: string) =>
  expect
    .poll(
      () =>
        host.execute<boolean>(
          `const el = [...document.querySelectorAll('[role="' + arguments[0] + '"], button')]
             .find((e) => e.textContent.trim().startsWith(arguments[1]));
           el?.click();
           return !!el;`,
          [role, text],
        ),
      { timeout: 10_000, message: `no element ${text}` },
    )
    .toBe(true);

/** Signs in with the Gateway's API key and waits for the main frame. */
export async function signIn(host: HostWindow, gateway: RunningGateway): Promise<void> {
  await clickText(host, "button", "Use a different gateway");
  await host.execute<void>(
    `const input = [...document.querySelectorAll("input")].find((i) => i.type === "password");
     const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     set.call(input, arguments[0]);
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    [gateway.apiKey],
  );
  await clickText(host, "button", "Sign in with API key");
  await expect
    .poll(() => host.execute<boolean>("return !!document.querySelector('[role=menubar]')"), {
      timeout: 10_000,
    })
    .toBe(true);
}

/** The pid of the host process that keeps its settings in `dataDir`, if it runs. */
export function hostProcessId(dataDir: string): number | undefined {
  for (const pid of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    try {
      const environment = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      if (name === "zenlark" && environment.includes(`ZENLARK_DATA_DIR=${dataDir}`))
        return Number(pid);
    } catch {
      // gone, or not ours to read
    }
  }
  return undefined;
}
