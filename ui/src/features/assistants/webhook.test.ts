import { describe, expect, it } from "vitest";
import { generateSecret, maskedSecret, maskedWebhookUrl, webhookUrl } from "./webhook";

describe("webhook address", () => {
  it.each([
    ["http://127.0.0.1:8787", undefined, "http://127.0.0.1:8787/webhooks/assistant/a1"],
    ["http://127.0.0.1:8787/", undefined, "http://127.0.0.1:8787/webhooks/assistant/a1"],
    ["https://gw.example/", "a b&c", "https://gw.example/webhooks/assistant/a1?token=a%20b%26c"],
  ])("%s with secret %j", (base, secret, url) => {
    expect(webhookUrl(base, "a1", secret)).toBe(url);
  });

  it("never shows the secret in full", () => {
    const secret = "0123456789abcdef0123456789abcdef";
    expect(maskedSecret(secret)).toBe("****************...cdef");
    expect(maskedWebhookUrl("http://gw/", "a1", secret)).toBe(
      "http://gw/webhooks/assistant/a1?token=****************...cdef",
    );
    expect(maskedWebhookUrl("http://gw", "a1")).toBe("http://gw/webhooks/assistant/a1");
  });

  it("generates 32 lower-case hex digits, different each time", () => {
    const first = generateSecret();
    expect(first).toMatch(/^[0-9a-f]{32}$/);
    expect(generateSecret()).not.toBe(first);
  });
});
