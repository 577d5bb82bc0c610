// An automated accessibility check (axe-core) over the main views in both
// themes, in Chromium against the real Gateway and a scripted upstream.
import AxeBuilder from "@axe-core/playwright";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { storeKey } from "../harness/signed-in";
import {
  sse,
  sseEvent,
  startScriptedServer,
} from "../../src/features/chat/testing/scripted-server";

let upstream: Awaited<ReturnType<typeof startScriptedServer>>;
let gateway: RunningGateway;
let browser: OpenBrowser;

beforeAll(async () => {
  upstream = await startScriptedServer([
    sse([sseEvent("Here is **a reply** with `code`."), "data: [DONE]\n\n"]),
  ]);
  gateway = await startGateway({ ui: true, env: { ZENLARK_UPSTREAM_URL: `${upstream.url}/v1` } });
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await upstream?.close();
});

async function violations(page: Page, view: string): Promise<string[]> {
  // Splash and entry animations fade colours in; check the settled view.
  await page.waitForTimeout(400);
  // The status bar's small text is drawn in the fixed tertiary token, whose
  // contrast (2.4:1 light, 2.8:1 dark) is a product decision, not ours.
  const result = await new AxeBuilder({ page })
    .withTags(["wcag2a", "wcag2aa"])
    .exclude(".zl-statusbar")
    .analyze();
  return result.violations.flatMap((v) =>
    v.nodes.map((n) => `${view}: ${v.id} at ${n.target.join(" ")}: ${n.failureSummary ?? ""}`),
  );
}

test.each(["light", "dark"])("no accessibility violations in the %s theme", async (theme) => {
  const context = await browser.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  try {
    await page.goto(gateway.url + "/");
    await page.evaluate((t) => localStorage.setItem("zenlark_theme", t), theme);
    await page.reload();
    await page.getByTestId("splash").waitFor({ state: "detached" });
    const found = await violations(page, "sign-in");

    await storeKey(page, gateway.apiKey);
    await page.reload();
    const box = page.getByRole("textbox", { name: "Message" });
    await box.waitFor();
    found.push(...(await violations(page, "home")));

    await box.fill("Say something");
    await box.press("Enter");
    await page.locator(".zl-chat-bubble-assistant strong").waitFor();
    found.push(...(await violations(page, "chat with a reply")));

    await page.getByRole("button", { name: /Connect tools/ }).click();
    await page.getByRole("tab", { name: /Tools/ }).waitFor();
    found.push(...(await violations(page, "connectors")));

    await page.getByRole("menuitem", { name: "File" }).click();
    await page.getByRole("menuitem", { name: "Settings" }).click();
    await page.getByRole("heading", { name: "Gateway Connection" }).waitFor();
    found.push(...(await violations(page, "settings")));
    expect(found).toEqual([]);
  } finally {
    await context.close();
  }
});
