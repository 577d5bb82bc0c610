// The frame in Chromium against the real Gateway serving the built document.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";

let gateway: RunningGateway;
let browser: OpenBrowser;
let context: BrowserContext;
let page: Page;
let pageErrors: string[];

beforeAll(async () => {
  gateway = await startGateway({ ui: true });
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
});
// A fresh context per test: its own storage, as a new browser profile would have.
beforeEach(async () => {
  context = await browser.browser.newContext({ viewport: { width: 1280, height: 800 } });
  page = await context.newPage();
  pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.goto(gateway.url + "/");
});
afterEach(async () => {
  await context?.close();
});

async function splashGone(): Promise<void> {
  await page.getByTestId("splash").waitFor({ state: "detached", timeout: 5000 });
}

async function signInWithKey(key: string): Promise<void> {
  await splashGone();
  await page.getByRole("button", { name: "Use a different gateway or paste an API key" }).click();
  await page.getByLabel("API key (optional)").fill(key);
  await page.getByRole("button", { name: "Sign in with API key" }).click();
  await page.getByRole("menubar").waitFor();
}

const storedKeys = () =>
  page.evaluate(() => Object.keys(window.localStorage).sort()) as Promise<string[]>;

test("device sign-in approved on the Gateway's page reaches the frame", async () => {
  await splashGone();
  const popup = page
    .context()
    .waitForEvent("page", { timeout: 5000 })
    .catch(() => null);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  const code = (await page.getByTestId("user-code").textContent())!.trim();
  expect(code).not.toBe("");

  // The document opens the verification page itself; approve it there.
  let approval = await popup;
  if (approval) {
    await approval.waitForURL(/\/auth\/device/);
  } else {
    approval = await context.newPage();
    await approval.goto(`${gateway.url}/auth/device?user_code=${encodeURIComponent(code)}`);
  }
  expect(approval.url()).toContain(`user_code=${code}`);
  await approval.locator("#name").fill("Ada Lovelace");
  await approval.locator("#email").fill("ada@example.com");
  await approval.locator("#approve").click();

  await page.getByRole("menubar").waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: /^Account/ }).click();
  const menu = page.getByRole("menu", { name: "Account" });
  expect(await menu.textContent()).toContain("Ada Lovelace");
  expect(await menu.textContent()).toContain("ada@example.com");
  expect(await page.evaluate(() => localStorage.getItem("zenlark_gateway_url"))).toBe(gateway.url);
  expect(pageErrors).toEqual([]);
});

test("API-key sign-in reaches the frame; the key never lands in persistent storage", async () => {
  const key = await gateway.createKey({ email: "grace@example.com", name: "Grace Hopper" });
  await signInWithKey(key);
  expect(await page.getByRole("button", { name: /^Account/ }).textContent()).toBe("G");
  expect(await page.locator(".zl-statusbar").textContent()).toContain("Connected");
  const everything = await page.evaluate(() => JSON.stringify({ ...window.localStorage }));
  expect(everything).not.toContain(key);
  expect(pageErrors).toEqual([]);
});

test("a reload restores theme, zoom and the pinned navigation", async () => {
  await signInWithKey(gateway.apiKey);
  await page.getByRole("menuitem", { name: "View" }).click();
  await page.getByRole("menuitem", { name: "Dark Mode" }).click();
  await page.keyboard.press("Control+Equal");
  await page.keyboard.press("Control+Equal");
  await page.getByRole("button", { name: "Pin open" }).click();
  expect(await page.getByTitle("Reset zoom").textContent()).toBe("120%");

  await page.reload();
  await splashGone();
  await page.getByRole("menubar").waitFor();
  expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
  expect(await page.evaluate(() => document.documentElement.style.fontSize)).toBe("19.2px");
  expect(await page.getByTitle("Reset zoom").textContent()).toBe("120%");
  expect(await page.getByRole("navigation").getAttribute("class")).toContain("zl-nav-open");
  expect(await page.evaluate(() => localStorage.getItem("zenlark_zoom"))).toBe(
    "1.2000000000000002",
  );
});

test("the Home view's mark takes its colours from the theme tokens", async () => {
  await signInWithKey(gateway.apiKey);
  const shadows: string[] = [];
  for (const theme of ["light", "dark"]) {
    const drawn = await page.evaluate((name) => {
      document.documentElement.dataset.theme = name;
      // A probe turns the token into the rgb() form computed styles use.
      const probe = document.body.appendChild(document.createElement("span"));
      probe.style.color = "var(--zl-accent)";
      const accent = getComputedStyle(probe).color;
      probe.remove();
      const mark = getComputedStyle(document.querySelector(".zl-home .zl-mark")!);
      return { accent, image: mark.backgroundImage, shadow: mark.boxShadow };
    }, theme);
    expect(drawn.image, theme).toContain(drawn.accent);
    shadows.push(drawn.shadow);
  }
  expect(shadows[1]).not.toBe(shadows[0]);
  expect(pageErrors).toEqual([]);
});

test("sign-out returns to the sign-in view and keeps every other key", async () => {
  await signInWithKey(gateway.apiKey);
  await page.getByRole("menuitem", { name: "View" }).click();
  await page.getByRole("menuitem", { name: "Dark Mode" }).click();
  const before = await storedKeys();
  expect(before).toContain("zenlark_theme");

  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Sign Out" }).click();
  await page.getByRole("heading", { name: "Sign in to Zenlark" }).waitFor();
  expect(await storedKeys()).toEqual(before);
  expect(await page.evaluate(() => JSON.stringify({ ...window.sessionStorage }))).not.toContain(
    gateway.apiKey,
  );

  // Signed out for good: a reload stays on the sign-in view.
  await page.reload();
  await splashGone();
  await page.getByRole("heading", { name: "Sign in to Zenlark" }).waitFor();
});

test("a view that throws shows 'Something went wrong' in its own tab only", async () => {
  // Replies are decoded at the boundary, so the fault comes from the cache: a
  // connector without a text name, kept because every library list fails.
  const lists = /\/(skills|assistants|automations|tools)$/;
  await page.route(lists, (route) => route.fulfill({ status: 503, body: "down" }));
  await splashGone();
  await page.evaluate(() =>
    localStorage.setItem("zenlark_tools", JSON.stringify([{ id: "t1", name: 42, letter: "X" }])),
  );
  await signInWithKey(gateway.apiKey);
  await page.getByRole("button", { name: /Connect tools/ }).click();
  const alert = page.getByRole("alert");
  await alert.waitFor();
  expect(await alert.textContent()).toContain("Something went wrong");
  expect(await page.getByRole("button", { name: "Reload Tab" }).count()).toBe(1);

  await page.getByRole("tab", { name: "Chat" }).click();
  expect(await page.getByText("Something went wrong").count()).toBe(0);
  expect(await page.getByRole("menubar").isVisible()).toBe(true);

  // Once the Gateway answers, the next sign-in replaces the cache and the tab draws.
  await page.unroute(lists);
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Sign Out" }).click();
  await signInWithKey(gateway.apiKey);
  await page.getByRole("tab", { name: /^Tools/ }).click();
  await page.getByText("No connectors configured").first().waitFor();
  expect(await page.getByText("Something went wrong").count()).toBe(0);
});
