import { afterAll, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";

let gateway: RunningGateway;
let browser: OpenBrowser;

beforeAll(async () => {
  gateway = await startGateway({ ui: true });
  browser = await openBrowser();
});

afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
});

test("the Gateway serves the built document and Chromium renders it", async () => {
  const { page } = browser;
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(gateway.url + "/");
  await expect.poll(() => page.title()).toBe("Zenlark");
  await expect.poll(() => page.locator("#root > *").count()).toBeGreaterThan(0);
  expect(errors).toEqual([]);
});

test("the key made for the run is accepted and a wrong one is not", async () => {
  const session = (key: string) =>
    fetch(gateway.url + "/auth/session", { headers: { Authorization: `Bearer ${key}` } });
  expect((await session(gateway.apiKey)).status).toBe(200);
  expect((await session("zk_wrong")).status).toBe(401);
});
