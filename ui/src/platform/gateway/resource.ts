// How an area declares its Gateway endpoints. Each operation carries its
// method and path template, so every endpoint the interface calls can be
// listed and checked against the Gateway's route table; and each decodes the
// reply's `data` member at the boundary, so a reply of the wrong shape fails
// here as a GatewayError instead of deep inside a view.
import * as v from "valibot";
import { gateway, GatewayError, withQuery, type QueryValue } from "./client";

export type Method = "GET" | "POST" | "PUT" | "DELETE";

export interface Endpoint {
  readonly method: Method;
  /** With `{name}` segments, as the Gateway's route table writes them. */
  readonly path: string;
}

export type Decoder<T> = v.GenericSchema<unknown, T>;

/** One string argument per `{param}` of the path, in order. */
export type PathParams<P extends string> = P extends `${string}{${string}}${infer Rest}`
  ? [string, ...PathParams<Rest>]
  : [];

export type Operation<Args extends unknown[], T> = ((...args: Args) => Promise<T>) & {
  readonly endpoint: Endpoint;
};

export type QueryMembers = [string, QueryValue][];

const PARAM = /\{[^}]+\}/g;

function operation<Args extends unknown[], T>(
  endpoint: Endpoint,
  exchange: (path: string, rest: unknown[]) => Promise<T>,
): Operation<Args, T> {
  const count = endpoint.path.match(PARAM)?.length ?? 0;
  const call = (...args: unknown[]) => {
    let next = 0;
    // Encoded so that an id can never reach another route.
    const path = endpoint.path.replace(PARAM, () => encodeURIComponent(String(args[next++])));
    return exchange(path, args.slice(count));
  };
  return Object.assign(call, { endpoint }) as Operation<Args, T>;
}

function issueText(issues: [v.BaseIssue<unknown>, ...v.BaseIssue<unknown>[]]): string {
  const [first] = issues;
  const where = v.getDotPath(first);
  return where ? `data.${where}: ${first.message}` : `data: ${first.message}`;
}

async function decoded<T>(response: Response, decoder: Decoder<T>, endpoint: Endpoint): Promise<T> {
  const text = await response.text();
  const malformed = (detail: string) =>
    new GatewayError(
      response.status,
      text,
      "malformed",
      `${endpoint.method} ${endpoint.path}: ${detail}`,
    );
  let envelope: unknown;
  try {
    envelope = JSON.parse(text);
  } catch {
    throw malformed("not JSON");
  }
  const data =
    typeof envelope === "object" && envelope !== null
      ? (envelope as { data?: unknown }).data
      : undefined;
  const result = v.safeParse(decoder, data);
  if (!result.success) throw malformed(issueText(result.issues));
  return result.output;
}

function jsonBody(body: unknown): RequestInit {
  return body === undefined ? {} : { body: JSON.stringify(body) };
}

/**
 * A GET; with `query`, a last, optional filter argument becomes the query
 * (`query` gets undefined when it is left out).
 */
export function get<P extends string, T>(path: P, reply: Decoder<T>): Operation<PathParams<P>, T>;
export function get<P extends string, T, F>(
  path: P,
  reply: Decoder<T>,
  query: (filter: F) => QueryMembers,
): Operation<[...PathParams<P>, filter?: F], T>;
export function get<T, F>(path: string, reply: Decoder<T>, query?: (filter: F) => QueryMembers) {
  const endpoint: Endpoint = { method: "GET", path };
  return operation(endpoint, async (url, [filter]) => {
    const target = query ? withQuery(url, query(filter as F)) : url;
    return decoded(await gateway.send("GET", target), reply, endpoint);
  });
}

/** A POST or PUT; the last argument is the JSON body, or what `toBody` makes it from. */
function write(method: "POST" | "PUT") {
  function op<P extends string, T>(
    path: P,
    reply: Decoder<T>,
  ): Operation<[...PathParams<P>, body?: object], T>;
  function op<P extends string, T, A>(
    path: P,
    reply: Decoder<T>,
    toBody: (argument: A) => object,
  ): Operation<[...PathParams<P>, argument: A], T>;
  function op<T, A>(path: string, reply: Decoder<T>, toBody?: (argument: A) => object) {
    const endpoint: Endpoint = { method, path };
    return operation(endpoint, async (url, [argument]) => {
      const body = toBody ? toBody(argument as A) : argument;
      return decoded(await gateway.send(method, url, jsonBody(body)), reply, endpoint);
    });
  }
  return op;
}

export const post = write("POST");
export const put = write("PUT");

/** A DELETE; the reply's body is not read. */
export function del<P extends string>(path: P): Operation<PathParams<P>, void> {
  return operation({ method: "DELETE", path }, async (url) => {
    await gateway.send("DELETE", url);
  });
}

/** A PUT answered without a body (204): the last argument becomes the body through `toBody`. */
export function putNoContent<P extends string, A>(
  path: P,
  toBody: (argument: A) => object,
): Operation<[...PathParams<P>, argument: A], void> {
  return operation({ method: "PUT", path }, async (url, [argument]) => {
    await gateway.send("PUT", url, jsonBody(toBody(argument as A)));
  });
}

/** A POST of the last argument as text of `contentType`, the reply decoded as usual. */
export function postText<P extends string, T>(
  path: P,
  contentType: string,
  reply: Decoder<T>,
): Operation<[...PathParams<P>, text: string], T> {
  const endpoint: Endpoint = { method: "POST", path };
  return operation(endpoint, async (url, [text]) => {
    const init = { body: String(text), headers: { "Content-Type": contentType } };
    return decoded(await gateway.send("POST", url, init), reply, endpoint);
  });
}

/** A GET whose reply body is handed back as text, unwrapped and undecoded. */
export function getText<P extends string>(path: P): Operation<PathParams<P>, string> {
  return operation({ method: "GET", path }, async (url) => (await gateway.send("GET", url)).text());
}

/** An endpoint called with `fetch` by its feature (a stream, sign-in), declared for the listing. */
export function endpoint(method: Method, path: string): Endpoint {
  return { method, path };
}

/** The five operations of a Gateway record collection at `base`, every reply decoded by `record`. */
export function resource<B extends string, T>(base: B, record: Decoder<T>) {
  const one = `${base}/{id}` as const;
  return {
    list: get(base, v.array(record)),
    get: get(one, record),
    create: post(base, record),
    update: put(one, record),
    delete: del(one),
  };
}

/** Every endpoint among the values of `api` (an area's api module), in declaration order. */
export function endpointsOf(api: Record<string, unknown>): Endpoint[] {
  return Object.values(api).flatMap((group) => {
    if (typeof group !== "object" || group === null) return [];
    if (isEndpoint(group)) return [group];
    return Object.values(group).flatMap((member: unknown) =>
      typeof member === "function" && "endpoint" in member && isEndpoint(member.endpoint)
        ? [member.endpoint]
        : [],
    );
  });
}

function isEndpoint(value: unknown): value is Endpoint {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as Endpoint).method === "string" &&
    typeof (value as Endpoint).path === "string"
  );
}
