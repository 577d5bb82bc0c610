// The document the Gateway serves, opened with a key already stored the way
// a browser tab keeps it (session storage), so a test starts in the frame.
import type { Page } from "playwright-core";

export const STORED_KEY_ITEM = "zenlark_secret:zenlark_api_key";

export async function storeKey(page: Page, apiKey: string): Promise<void> {
  await page.evaluate(
    ([item, key]) => sessionStorage.setItem(item, key),
    [STORED_KEY_ITEM, apiKey],
  );
}

export async function openSignedIn(page: Page, gatewayUrl: string, apiKey: string): Promise<void> {
  await page.goto(gatewayUrl + "/");
  await storeKey(page, apiKey);
  await page.reload();
  await page.getByRole("menubar").waitFor({ timeout: 15_000 });
}

/** Types a message into the chat's composer and sends it with Enter. */
export async function sendChat(page: Page, text: string): Promise<void> {
  const box = page.getByRole("textbox", { name: "Message" });
  await box.fill(text);
  await box.press("Enter");
}
