// The inbox's own requests: it calls the Gateway directly with the Session
// store's base URL and key rather than through the Gateway client.
import { gatewayConnection } from "../../platform/gateway/client";
import { endpoint } from "../../platform/gateway/resource";
import type { InboxMessage } from "./messages";

export const DEFAULT_INBOX_DOMAIN = "inbox.localhost";

export const listEndpoint = endpoint("GET", "/inbox");
export const detailEndpoint = endpoint("GET", "/inbox/{id}");
export const archiveEndpoint = endpoint("PUT", "/inbox/{id}/archive");
export const unarchiveEndpoint = endpoint("PUT", "/inbox/{id}/unarchive");
export const sessionEndpoint = endpoint("GET", "/auth/session");

const withId = (path: string, id: string) => path.replace("{id}", encodeURIComponent(id));

function connection() {
  const { baseUrl, apiKey } = gatewayConnection();
  return { base: baseUrl.replace(/\/+$/, ""), auth: `Bearer ${apiKey ?? ""}` };
}

async function data(response: Response): Promise<unknown> {
  const body = (await response.json()) as { data?: unknown } | null;
  return body && typeof body === "object" && "data" in body ? body.data : body;
}

export async function fetchInbox(search: string, archived: boolean): Promise<InboxMessage[]> {
  const { base, auth } = connection();
  const query = new URLSearchParams();
  if (search) query.set("search", search);
  if (archived) query.set("archived", "true");
  const suffix = query.size ? `?${query}` : "";
  const response = await fetch(`${base}${listEndpoint.path}${suffix}`, {
    headers: { Authorization: auth, "Content-Type": "application/json" },
  });
  if (!response.ok) throw new Error(`Inbox fetch failed: ${response.status}`);
  const list = await data(response);
  return Array.isArray(list) ? (list as InboxMessage[]) : [];
}

/** The full message; a non-success status is answered as the number. */
export async function fetchMessage(id: string): Promise<InboxMessage | number> {
  const { base, auth } = connection();
  const response = await fetch(`${base}${withId(detailEndpoint.path, id)}`, {
    headers: { Authorization: auth },
  });
  if (!response.ok) return response.status;
  return (await data(response)) as InboxMessage;
}

export async function moveMessage(id: string, action: "archive" | "unarchive"): Promise<void> {
  const { base, auth } = connection();
  const response = await fetch(
    `${base}${withId((action === "archive" ? archiveEndpoint : unarchiveEndpoint).path, id)}`,
    {
      method: "PUT",
      headers: { Authorization: auth },
    },
  );
  if (!response.ok) throw new Error(String(response.status));
}

export interface InboxIdentity {
  email: string;
  domain: string;
}

/**
 * The signed-in user's e-mail and the domain the Gateway's mail intake
 * receives for, from the session the Gateway reports (the deployment's
 * default domain when it does not say).
 */
export async function fetchInboxIdentity(): Promise<InboxIdentity> {
  const { base, auth } = connection();
  try {
    const response = await fetch(`${base}${sessionEndpoint.path}`, {
      headers: { Authorization: auth },
    });
    const session = response.ok
      ? ((await data(response)) as { inbox_domain?: unknown; user?: { email?: unknown } })
      : null;
    const domain = session?.inbox_domain;
    const email = session?.user?.email;
    return {
      email: typeof email === "string" ? email : "",
      domain: typeof domain === "string" && domain ? domain : DEFAULT_INBOX_DOMAIN,
    };
  } catch {
    return { email: "", domain: DEFAULT_INBOX_DOMAIN };
  }
}
