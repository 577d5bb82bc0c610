// The webhook address the editor shows, its masked forms and new secrets.

const MASK = "*".repeat(16) + "...";

/** The Gateway's base URL without one trailing "/", the webhook path and, with a secret, its token. */
export function webhookUrl(gatewayUrl: string, id: string, secret?: string): string {
  const base = gatewayUrl.endsWith("/") ? gatewayUrl.slice(0, -1) : gatewayUrl;
  const url = `${base}/webhooks/assistant/${id}`;
  return secret ? `${url}?token=${encodeURIComponent(secret)}` : url;
}

/** A secret as shown: sixteen asterisks, "..." and its last four characters. */
export function maskedSecret(secret: string): string {
  return MASK + secret.slice(-4);
}

/** The webhook URL as shown, the token masked. */
export function maskedWebhookUrl(gatewayUrl: string, id: string, secret?: string): string {
  const url = webhookUrl(gatewayUrl, id);
  return secret ? `${url}?token=${maskedSecret(secret)}` : url;
}

/** 16 bytes from the platform's cryptographic source as 32 lower-case hexadecimal digits. */
export function generateSecret(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}
