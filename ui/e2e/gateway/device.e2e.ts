// Device sign-in end to end: the app's exchanges over HTTP, the approval page
// in a real browser, and the key that comes out of it. (Expiry and single use
// are covered over HTTP by the service's own tests.)
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";

let gateway: RunningGateway;
let browser: OpenBrowser;

beforeAll(async () => {
  gateway = await startGateway();
  browser = await openBrowser();
});

afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
});

const post = (path: string, body: unknown) =>
  fetch(`${gateway.url}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });

describe("device sign-in", () => {
  it("is approved on the Gateway's page and yields a working key", async () => {
    const start = await post("/auth/device/start", { clientName: "Zenlark Desktop" });
    expect(start.status).toBe(200);
    const { device_code, user_code, verification_uri, interval } = (await start.json()).data;
    expect(interval).toBeGreaterThanOrEqual(1);

    const pending = await post("/auth/device/poll", { device_code });
    expect((await pending.json()).data.status).toBe("pending");

    const { page } = browser;
    await page.goto(verification_uri);
    await expect(page.locator("#shown-code").textContent()).resolves.toBe(user_code);
    await page.fill("#name", "Grace Hopper");
    await page.fill("#email", "grace@example.com");
    await page.click("#approve");
    await expect(page.locator("[role=status]").textContent()).resolves.toContain("Approved");

    await new Promise((resolve) => setTimeout(resolve, 1100));
    const approved = (await (await post("/auth/device/poll", { device_code })).json()).data;
    expect(approved.status).toBe("approved");
    expect(approved.user).toMatchObject({ email: "grace@example.com", name: "Grace Hopper" });

    const session = await fetch(`${gateway.url}/auth/session`, {
      headers: { Authorization: `Bearer ${approved.api_key}` },
    });
    expect((await session.json()).data.user.email).toBe("grace@example.com");
  });
});
