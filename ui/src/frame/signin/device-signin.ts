// The sign-in exchanges. They go straight to the base URL typed in the form,
// not through the Gateway client, because no session exists yet.
import { PLACEHOLDER_USER, type User } from "../session-store";

export const NETWORK_FAILURE = "Could not reach gateway. Check the URL and try again.";
export const EXPIRED_MESSAGE = "Sign-in link expired. Click 'Continue with Google' to try again.";
const MIN_POLL_SECONDS = 2;

export interface DeviceStart {
  deviceCode: string;
  userCode: string;
  verificationUri: string;
  /** Milliseconds between polls, never under two seconds. */
  pollMs: number;
}

export type PollOutcome =
  | { kind: "pending" }
  | { kind: "expired" }
  | { kind: "approved"; apiKey: string; user: User };

type Fetch = typeof fetch;

export function pollPeriodMs(interval: unknown): number {
  const seconds = typeof interval === "number" && Number.isFinite(interval) ? interval : 0;
  return Math.max(seconds, MIN_POLL_SECONDS) * 1000;
}

function toUser(raw: unknown): User | null {
  if (!raw || typeof raw !== "object") return null;
  const u = raw as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === "string" ? v : v == null ? "" : String(v));
  return {
    id: text(u.id),
    email: text(u.email),
    name: text(u.name),
    image: typeof u.image === "string" ? u.image : null,
  };
}

export async function startDeviceSignIn(
  baseUrl: string,
  fetchFn: Fetch = fetch,
): Promise<DeviceStart> {
  const response = await fetchFn(`${baseUrl}/auth/device/start`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ clientName: "Zenlark Desktop" }),
  });
  if (!response.ok) throw new Error(`Gateway returned ${response.status}`);
  const data = ((await response.json()) as { data?: Record<string, unknown> } | null)?.data ?? {};
  if (typeof data.device_code !== "string" || typeof data.verification_uri !== "string") {
    throw new Error("The gateway's sign-in reply is missing its device code.");
  }
  return {
    deviceCode: data.device_code,
    userCode: typeof data.user_code === "string" ? data.user_code : "",
    verificationUri: data.verification_uri,
    pollMs: pollPeriodMs(data.interval),
  };
}

/** Throws on a network failure or an unreadable reply (the caller keeps polling). */
export async function pollDeviceSignIn(
  baseUrl: string,
  deviceCode: string,
  fetchFn: Fetch = fetch,
): Promise<PollOutcome> {
  const response = await fetchFn(`${baseUrl}/auth/device/poll`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ device_code: deviceCode }),
  });
  // A 410 body may be anything, so the status decides before parsing.
  if (response.status === 410) return { kind: "expired" };
  const data = (JSON.parse(await response.text()) as { data?: Record<string, unknown> } | null)
    ?.data;
  if (data?.status === "expired") return { kind: "expired" };
  if (data?.status === "approved" && typeof data.api_key === "string" && data.api_key) {
    return { kind: "approved", apiKey: data.api_key, user: toUser(data.user) ?? PLACEHOLDER_USER };
  }
  return { kind: "pending" };
}

/**
 * What the Gateway says of a key: whose it is, that it refuses it (401 or
 * 403, a definitive answer), or nothing usable (unreachable, another status,
 * an unreadable reply), in which case the placeholder user stands in.
 */
export type SessionCheck = { kind: "user"; user: User } | { kind: "refused" };

export async function checkSession(
  baseUrl: string,
  apiKey: string,
  fetchFn: Fetch = fetch,
): Promise<SessionCheck> {
  try {
    const response = await fetchFn(`${baseUrl}/auth/session`, {
      headers: { Authorization: `Bearer ${apiKey}` },
    });
    if (response.status === 401 || response.status === 403) return { kind: "refused" };
    if (!response.ok) return { kind: "user", user: PLACEHOLDER_USER };
    const data = ((await response.json()) as { data?: { user?: unknown } } | null)?.data;
    return { kind: "user", user: toUser(data?.user) ?? PLACEHOLDER_USER };
  } catch {
    return { kind: "user", user: PLACEHOLDER_USER };
  }
}
