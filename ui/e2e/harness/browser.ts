// Debian's Chromium driven by playwright-core; never a downloaded browser.
import { chromium, type Browser, type Page } from "playwright-core";

const chromiumFlags = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  // Without these Chromium keeps dialling hosts this machine cannot reach.
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface OpenBrowser {
  browser: Browser;
  page: Page;
  close(): Promise<void>;
}

export async function openBrowser(viewport = { width: 1280, height: 800 }): Promise<OpenBrowser> {
  const browser = await chromium.launch({
    executablePath: process.env.ZENLARK_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: chromiumFlags,
  });
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  return { browser, page, close: () => browser.close() };
}
