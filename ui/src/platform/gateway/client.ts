// The one HTTP client for the Gateway. Base URL and key are read at every
// request, so a change applies to the next one.
import { trackedFetch } from "./reachability";

const MESSAGE_BODY_LIMIT = 200;

export interface GatewayConnection {
  baseUrl: string;
  apiKey: string | null;
}

let connection: GatewayConnection = { baseUrl: "", apiKey: null };

/** Whoever holds the session (the frame's sign-in) sets this at each change. */
export function setGatewayConnection(next: GatewayConnection): void {
  connection = { ...next };
}

export function gatewayConnection(): GatewayConnection {
  return connection;
}

/**
 * Raised for a reply whose status is outside 200–299 ("status"), or whose
 * body is not what the endpoint promises ("malformed": `detail` says where).
 */
export class GatewayError extends Error {
  constructor(
    readonly status: number,
    readonly body: string,
    readonly kind: "status" | "malformed" = "status",
    detail?: string,
  ) {
    super(
      kind === "status"
        ? `API Error ${status}: ${body.slice(0, MESSAGE_BODY_LIMIT)}`
        : `Malformed Gateway reply: ${detail}`,
    );
    this.name = "GatewayError";
  }
}

export type QueryValue = string | number | boolean | null | undefined;

/**
 * Appends the members that have a value, in the order given, form-encoded.
 * Empty text, zero and false count as absent; true is sent as "true".
 */
export function withQuery(path: string, members: [string, QueryValue][]): string {
  const params = new URLSearchParams();
  for (const [name, value] of members) {
    if (value === undefined || value === null || value === "" || value === 0 || value === false)
      continue;
    params.append(name, String(value));
  }
  const query = params.toString();
  return query ? `${path}?${query}` : path;
}

function headers(contentType = "application/json"): Record<string, string> {
  const { apiKey } = connection;
  const result: Record<string, string> = { "Content-Type": contentType };
  if (apiKey) result.Authorization = `Bearer ${apiKey}`;
  return result;
}

function url(path: string): string {
  return connection.baseUrl + path;
}

async function send(method: string, path: string, init: RequestInit = {}): Promise<Response> {
  const response = await trackedFetch(url(path), {
    method,
    ...init,
    headers: { ...headers(), ...(init.headers as Record<string, string> | undefined) },
  });
  if (!response.ok) throw new GatewayError(response.status, await response.text());
  return response;
}

async function unwrap<T>(response: Response): Promise<T> {
  const envelope = JSON.parse(await response.text()) as { data?: T } | null;
  return envelope?.data as T;
}

export const gateway = {
  /** Sends a request; a reply outside 200–299 raises, any other is handed back unread. */
  send,

  async get<T = unknown>(path: string): Promise<T> {
    return unwrap<T>(await send("GET", path));
  },

  async post<T = unknown>(path: string, body?: unknown): Promise<T> {
    const init = body === undefined ? {} : { body: JSON.stringify(body) };
    return unwrap<T>(await send("POST", path, init));
  },

  async put<T = unknown>(path: string, body: unknown): Promise<T> {
    return unwrap<T>(await send("PUT", path, { body: JSON.stringify(body) }));
  },

  async delete(path: string): Promise<void> {
    await send("DELETE", path);
  },

  /** The reply is handed back unread for the caller to interpret. */
  postRaw(path: string, text: string, contentType = "text/plain"): Promise<Response> {
    return send("POST", path, { body: text, headers: headers(contentType) });
  },

  getRaw(path: string): Promise<Response> {
    return send("GET", path);
  },

  /**
   * Hands each received piece to `onPiece` as text. The decoder carries a
   * multi-byte character split between two pieces over to the next one.
   */
  async stream(
    path: string,
    body: unknown,
    onPiece: (text: string) => void,
    signal?: AbortSignal,
  ): Promise<void> {
    const response = await send("POST", path, {
      body: JSON.stringify(body),
      headers: { Accept: "text/event-stream" },
      signal,
    });
    if (!response.body) return;
    const reader = response.body.getReader();
    const decoder = new TextDecoder("utf-8");
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const text = decoder.decode(value, { stream: true });
      if (text) onPiece(text);
    }
    const rest = decoder.decode();
    if (rest) onPiece(rest);
  },
};
