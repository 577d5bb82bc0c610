// Gateway Admin in Chromium against the real Gateway: a rule switched off in
// the view stops being enforced on the next chat request, and a member sees
// the governance controls read-only.
import { afterAll, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { openSignedIn, sendChat } from "../harness/signed-in";
import {
  sse,
  sseEvent,
  startScriptedServer,
} from "../../src/features/chat/testing/scripted-server";

const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000 });

let upstream: Awaited<ReturnType<typeof startScriptedServer>>;
let gateway: RunningGateway;
let browser: OpenBrowser;

beforeAll(async () => {
  upstream = await startScriptedServer([
    (res, req) => sse([sseEvent("noted"), "data: [DONE]\n\n"])(res, req),
  ]);
  gateway = await startGateway({ ui: true, env: { ZENLARK_UPSTREAM_URL: `${upstream.url}/v1` } });
  browser = await openBrowser();
});

afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await upstream?.close();
});

async function putTenant(key: string, body: object): Promise<number> {
  const response = await fetch(`${gateway.url}/tenants/current`, {
    method: "PUT",
    headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return response.status;
}

async function openAdmin(page: OpenBrowser["page"]): Promise<void> {
  await page.getByRole("menuitem", { name: "View" }).click();
  await page.getByRole("menuitem", { name: "Gateway Admin" }).click();
  await page.getByRole("heading", { name: "Gateway Admin" }).waitFor();
  await page.getByRole("button", { name: "Governance", exact: true }).click();
}

const lastPrompt = () => {
  const body = upstream.requests.at(-1)?.body as { messages: { content: string }[] } | undefined;
  return body?.messages.at(-1)?.content;
};

test("switching a rule off in Gateway Admin stops the Gateway enforcing it", async () => {
  expect(
    await putTenant(gateway.apiKey, {
      dlp_enabled: 1,
      dlp_policy: JSON.stringify({ action: "redact", disabledRules: [] }),
    }),
  ).toBe(200);
  const { page } = browser;
  await openSignedIn(page, gateway.url, gateway.apiKey);

  await sendChat(page, "My SSN is 123-45-6789");
  await poll(lastPrompt).toBe("My SSN is [REDACTED:ssn]");

  await openAdmin(page);
  const ssn = page.getByRole("switch", { name: "SSN detection" });
  await poll(() => ssn.getAttribute("aria-checked")).toBe("true");
  await ssn.click();
  await poll(() => ssn.getAttribute("aria-checked")).toBe("false");
  await page.getByText("Saving…").waitFor({ state: "detached" });

  const before = upstream.requests.length;
  await sendChat(page, "Again: 123-45-6789");
  await poll(() => upstream.requests.length).toBe(before + 1);
  expect(lastPrompt()).toBe("Again: 123-45-6789");
});

test("a member sees the governance controls read-only and why", async () => {
  const member = await gateway.createKey({ email: "member@example.com" });
  expect(await putTenant(member, { dlp_enabled: 0 })).toBe(403);
  const { page } = browser;
  await openSignedIn(page, gateway.url, member);
  await openAdmin(page);
  await page.getByText("Only an administrator can change governance settings.").waitFor();
  expect(await page.getByRole("switch", { name: "Email address redaction" }).isDisabled()).toBe(
    true,
  );
});
