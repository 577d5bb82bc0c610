import type { ServerResponse } from "node:http";
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import * as v from "valibot";
import { gateway as client, setGatewayConnection } from "../platform/gateway/client";
import { GatewayRecord } from "../platform/gateway/records";
import { get } from "../platform/gateway/resource";
import { localSettings } from "../platform/settings/local-settings";
import { startRoutedGateway, type Route } from "../platform/testing/routed-gateway";
import { hydrateTogether } from "./hydrate";
import {
  createRecordStore,
  takeCreatedAt,
  type CreateReply,
  type RecordStore,
} from "./record-store";
import type { SyncState, WriteKind } from "./sync-state";
import { isTemporaryId } from "./temporary-id";

interface Note {
  id: string;
  title: string;
  body: string;
  secret?: string;
  createdAt: string;
}
type NoteFields = Pick<Note, "title" | "body" | "secret">;
type Notes = RecordStore<Note, NoteFields>;

const KEY = "test_notes";

function noteFromGateway(item: unknown): Note {
  const r = item as Record<string, unknown>;
  if (typeof r.title !== "string") throw new Error("note without a title");
  return { id: String(r.id), title: r.title, body: "", createdAt: String(r.created_at ?? "") };
}

/** A kind whose body is local only: only the title is sent on update. */
function noteStore(
  path = "/notes",
  storageKey = KEY,
  list: () => Promise<unknown> = () => client.get(path),
): Notes {
  return createRecordStore<Note, NoteFields>({
    name: "note",
    storage: localSettings,
    storageKey,
    toStored: (note) => {
      const stored = { ...note };
      delete stored.secret;
      return stored;
    },
    draft: (fields) => ({ ...fields, createdAt: "local" }),
    list,
    fromGateway: (items) => items.map(noteFromGateway),
    create: (note) => client.post<CreateReply>(path, { title: note.title }),
    update: (id, changes) =>
      changes.title === undefined
        ? undefined
        : client.put(`${path}/${id}`, { title: changes.title }),
    remove: (id) => client.delete(`${path}/${id}`),
    settle: takeCreatedAt,
  });
}

let gateway: Awaited<ReturnType<typeof startRoutedGateway>> | undefined;
let warn: MockInstance<typeof console.warn>;

async function withGateway(routes: Record<string, Route>) {
  gateway = await startRoutedGateway(routes);
  setGatewayConnection({ baseUrl: gateway.url, apiKey: "k" });
  return gateway;
}

/** A route that answers only when the test says so. */
function heldRoute() {
  let answer: ((res: ServerResponse) => void) | null = null;
  let response: ServerResponse | null = null;
  const route: Route = (res) => {
    response = res;
    if (answer) answer(res);
  };
  return {
    route,
    release(status: number, body: string) {
      answer = (res) => res.writeHead(status).end(body);
      if (response) answer(response);
    },
  };
}

const cache = (notes: Note[], key = KEY) => window.localStorage.setItem(key, JSON.stringify(notes));
const stored = (key = KEY) => JSON.parse(window.localStorage.getItem(key) ?? "null");
const tmp = (id: string) => (isTemporaryId(id) ? "tmp" : id);

/** Records and sync states with every temporary id written as "tmp". */
function seen(store: Notes) {
  const { records, sync } = store.getState();
  return {
    records: records.map((r) => ({ ...r, id: tmp(r.id) })),
    sync: Object.fromEntries(Object.entries(sync).map(([id, state]) => [tmp(id), state])),
  };
}

async function quiet(store: Notes) {
  await vi.waitFor(() =>
    expect(Object.values(store.getState().sync).filter((s) => s.status === "pending")).toEqual([]),
  );
}

const n1: Note = { id: "n1", title: "A", body: "", createdAt: "c1" };
const n3: Note = { id: "n3", title: "C", body: "", createdAt: "c3" };

beforeEach(() => {
  window.localStorage.clear();
  warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(async () => {
  await gateway?.close();
  gateway = undefined;
  vi.restoreAllMocks();
});

interface WriteCase {
  name: string;
  routes: Record<string, Route>;
  act(store: Notes): void;
  atOnce: Note[];
  /** The record that is pending at once. */
  touched: string;
  after: Note[];
  sync: Record<string, SyncState>;
}

interface RetryCase {
  write: WriteKind;
  route: string;
  ok: Route;
  /** Makes the write and gives the record's id. */
  act(store: Notes): string;
  whileFailed: Note[];
  after: Note[];
}

describe("writes", () => {
  it.each<WriteCase>([
    {
      name: "a create that succeeds takes the Gateway's id and time",
      routes: { "POST /notes": { data: { id: "n2", created_at: "c2" } } },
      act: (s) => void s.getState().create({ title: "B", body: "b" }),
      atOnce: [n1, n3, { id: "tmp", title: "B", body: "b", createdAt: "local" }],
      touched: "tmp",
      after: [n1, n3, { id: "n2", title: "B", body: "b", createdAt: "c2" }],
      sync: {},
    },
    {
      name: "a create that fails keeps the record under its temporary id",
      routes: { "POST /notes": { status: 422, body: '{"error":"bad title"}' } },
      act: (s) => void s.getState().create({ title: "B", body: "b" }),
      atOnce: [n1, n3, { id: "tmp", title: "B", body: "b", createdAt: "local" }],
      touched: "tmp",
      after: [n1, n3, { id: "tmp", title: "B", body: "b", createdAt: "local" }],
      sync: {
        tmp: { status: "failed", write: "create", error: 'API Error 422: {"error":"bad title"}' },
      },
    },
    {
      name: "an update that succeeds",
      routes: { "PUT /notes/n1": { data: {} } },
      act: (s) => s.getState().update("n1", { title: "A2" }),
      atOnce: [{ ...n1, title: "A2" }, n3],
      touched: "n1",
      after: [{ ...n1, title: "A2" }, n3],
      sync: {},
    },
    {
      name: "an update that fails keeps the local values",
      routes: { "PUT /notes/n1": { status: 500, body: "down" } },
      act: (s) => s.getState().update("n1", { title: "A2" }),
      atOnce: [{ ...n1, title: "A2" }, n3],
      touched: "n1",
      after: [{ ...n1, title: "A2" }, n3],
      sync: { n1: { status: "failed", write: "update", error: "API Error 500: down" } },
    },
    {
      name: "a delete that succeeds",
      routes: { "DELETE /notes/n1": { data: null } },
      act: (s) => s.getState().remove("n1"),
      atOnce: [n3],
      touched: "n1",
      after: [n3],
      sync: {},
    },
    {
      name: "a delete that fails puts the record back in its place",
      routes: { "DELETE /notes/n1": { status: 500, body: "down" } },
      act: (s) => s.getState().remove("n1"),
      atOnce: [n3],
      touched: "n1",
      after: [n1, n3],
      sync: { n1: { status: "failed", write: "delete", error: "API Error 500: down" } },
    },
  ])("$name", async ({ routes, act, atOnce, touched, after, sync }) => {
    cache([n1, n3]);
    const gw = await withGateway(routes);
    const store = noteStore();

    act(store);
    expect(seen(store)).toEqual({ records: atOnce, sync: { [touched]: { status: "pending" } } });
    expect(stored().map((r: Note) => tmp(r.id))).toEqual(atOnce.map((r) => r.id));

    await quiet(store);
    expect(seen(store)).toEqual({ records: after, sync });
    expect(stored()).toEqual(store.getState().records);
    expect(gw.writes()).toEqual(Object.keys(routes));
  });

  it("sends only what an update calls for, and nothing for local-only fields", async () => {
    cache([n1]);
    const gw = await withGateway({ "PUT /notes/n1": { data: {} } });
    const store = noteStore();
    store.getState().update("n1", { body: "local only" });
    expect(store.getState().sync).toEqual({});
    store.getState().update("n1", { title: "A2", body: "both" });
    await quiet(store);
    expect(gw.requests.map((r) => [r.method, r.path, r.body])).toEqual([
      ["PUT", "/notes/n1", { title: "A2" }],
    ]);
  });

  it("keeps secrets out of the cache while the state holds them", async () => {
    await withGateway({ "POST /notes": { data: { id: "n2" } } });
    const store = noteStore();
    store.getState().create({ title: "B", body: "", secret: "s3cret" });
    await quiet(store);
    expect(store.getState().records[0]).toMatchObject({ id: "n2", secret: "s3cret" });
    expect(window.localStorage.getItem(KEY)).not.toContain("s3cret");
    expect(stored()).toEqual([{ id: "n2", title: "B", body: "", createdAt: "local" }]);
  });
});

describe("temporary ids", () => {
  it("are replaced once the create is acknowledged, with one event and the edits made meanwhile", async () => {
    const post = heldRoute();
    const gw = await withGateway({
      "POST /notes": post.route,
      "PUT /notes/n9": { data: {} },
    });
    const store = noteStore();
    const replaced = vi.fn();
    const unsubscribed = vi.fn();
    store.onIdReplaced(replaced);
    store.onIdReplaced(unsubscribed)();

    const { id: tempId } = store.getState().create({ title: "B", body: "" });
    expect(tempId).toMatch(
      /^tmp-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    store.getState().update(tempId, { title: "edited" });
    await vi.waitFor(() => expect(gw.requests).toHaveLength(1));
    expect(store.currentId(tempId)).toBe(tempId);

    post.release(200, '{"data":{"id":"n9"}}');
    await vi.waitFor(() => expect(store.getState().records[0]?.id).toBe("n9"));
    await quiet(store);
    expect(replaced.mock.calls).toEqual([[tempId, "n9"]]);
    expect(unsubscribed).not.toHaveBeenCalled();
    expect(store.currentId(tempId)).toBe("n9");
    expect(stored()[0].id).toBe("n9");

    // A view still holding the temporary id edits the acknowledged record.
    store.getState().update(tempId, { title: "again" });
    await quiet(store);
    expect(gw.requests.map((r) => [r.method, r.path, r.body])).toEqual([
      ["POST", "/notes", { title: "B" }],
      ["PUT", "/notes/n9", { title: "edited" }],
      ["PUT", "/notes/n9", { title: "again" }],
    ]);
    expect(seen(store)).toEqual({
      records: [{ id: "n9", title: "again", body: "", createdAt: "local" }],
      sync: {},
    });
    expect(replaced).toHaveBeenCalledTimes(1);
  });

  it("a record the Gateway never acknowledged is edited and removed locally only", async () => {
    const gw = await withGateway({ "POST /notes": { status: 500 } });
    const store = noteStore();
    const { id } = store.getState().create({ title: "B", body: "" });
    await quiet(store);
    store.getState().update(id, { title: "B2" });
    expect(seen(store).records).toEqual([{ id: "tmp", title: "B2", body: "", createdAt: "local" }]);
    store.getState().remove(id);
    expect(seen(store)).toEqual({ records: [], sync: {} });
    expect(stored()).toEqual([]);
    await new Promise((r) => setTimeout(r, 50));
    expect(gw.writes()).toEqual(["POST /notes"]);
  });

  it("a record removed while its create is in flight is deleted once the create is acknowledged", async () => {
    const post = heldRoute();
    const gw = await withGateway({ "POST /notes": post.route, "DELETE /notes/n9": { data: null } });
    const store = noteStore();
    const replaced = vi.fn();
    store.onIdReplaced(replaced);
    const { id } = store.getState().create({ title: "B", body: "" });
    store.getState().remove(id);
    expect(store.getState().records).toEqual([]);

    post.release(200, '{"data":{"id":"n9"}}');
    await vi.waitFor(() => expect(gw.writes()).toEqual(["POST /notes", "DELETE /notes/n9"]));
    await quiet(store);
    expect(seen(store)).toEqual({ records: [], sync: {} });
    expect(replaced.mock.calls).toEqual([[id, "n9"]]);
  });

  it("a create reply without an id fails the create", async () => {
    await withGateway({ "POST /notes": { data: {} } });
    const store = noteStore();
    store.getState().create({ title: "B", body: "" });
    await quiet(store);
    expect(seen(store).sync).toEqual({
      tmp: { status: "failed", write: "create", error: "The Gateway's create reply carries no id" },
    });
  });
});

describe("retry", () => {
  it.each<RetryCase>([
    {
      write: "create",
      route: "POST /notes",
      ok: { data: { id: "n2" } },
      act: (s) => s.getState().create({ title: "B", body: "" }).id,
      whileFailed: [n1, { id: "tmp", title: "B", body: "", createdAt: "local" }],
      after: [n1, { id: "n2", title: "B", body: "", createdAt: "local" }],
    },
    {
      write: "update",
      route: "PUT /notes/n1",
      ok: { data: {} },
      act: (s) => {
        s.getState().update("n1", { title: "A2" });
        return "n1";
      },
      whileFailed: [{ ...n1, title: "A2" }],
      after: [{ ...n1, title: "A2" }],
    },
    {
      write: "delete",
      route: "DELETE /notes/n1",
      ok: { data: null },
      act: (s) => {
        s.getState().remove("n1");
        return "n1";
      },
      whileFailed: [n1],
      after: [],
    },
  ])("re-sends a failed $write: failed again, then synced", async (c) => {
    cache([n1]);
    const gw = await withGateway({ [c.route]: { status: 500, body: "first" } });
    const store = noteStore();
    const id = c.act(store);
    await quiet(store);
    expect(store.getState().sync[id]).toMatchObject({
      status: "failed",
      error: "API Error 500: first",
    });

    gw.routes[c.route] = { status: 503, body: "second" };
    store.getState().retry(id);
    expect(store.getState().sync[id]).toEqual({ status: "pending" });
    await quiet(store);
    expect(seen(store)).toEqual({
      records: c.whileFailed,
      sync: { [tmp(id)]: { status: "failed", write: c.write, error: "API Error 503: second" } },
    });

    gw.routes[c.route] = c.ok;
    store.getState().retry(id);
    await quiet(store);
    expect(seen(store)).toEqual({ records: c.after, sync: {} });
    expect(stored()).toEqual(store.getState().records);
    expect(gw.writes()).toEqual([c.route, c.route, c.route]);
  });

  it("re-sends every field of updates that failed, with their current values", async () => {
    cache([n1]);
    const gw = await withGateway({ "PUT /notes/n1": { status: 500 } });
    const store = createRecordStore<Note, NoteFields>({
      name: "note",
      storage: localSettings,
      storageKey: KEY,
      draft: (fields) => ({ ...fields, createdAt: "local" }),
      list: () => client.get("/notes"),
      fromGateway: (items) => items.map(noteFromGateway),
      create: () => client.post("/notes"),
      update: (id, changes) => client.put(`/notes/${id}`, changes),
      remove: (id) => client.delete(`/notes/${id}`),
    });
    store.getState().update("n1", { title: "A2" });
    store.getState().update("n1", { body: "B2" });
    await quiet(store);
    store.getState().update("n1", { title: "A3" });
    await quiet(store);

    gw.routes["PUT /notes/n1"] = { data: {} };
    store.getState().retry("n1");
    await quiet(store);
    expect(gw.requests.at(-1)?.body).toEqual({ title: "A3", body: "B2" });
    expect(store.getState().sync).toEqual({});
  });

  it("does nothing for a synced record", async () => {
    cache([n1]);
    const gw = await withGateway({});
    const store = noteStore();
    store.getState().retry("n1");
    expect(store.getState().sync).toEqual({});
    await new Promise((r) => setTimeout(r, 50));
    expect(gw.requests).toEqual([]);
  });
});

describe("cache and hydrate", () => {
  it("reads an unparsable cache as empty and a cached temporary id as an unsaved create", async () => {
    window.localStorage.setItem(KEY, "{oops");
    expect(noteStore().getState()).toMatchObject({ records: [], sync: {}, hydrated: false });

    const unsaved = { id: "tmp-1", title: "B", body: "", createdAt: "local" };
    cache([n1, unsaved]);
    const gw = await withGateway({ "POST /notes": { data: { id: "n2" } } });
    const store = noteStore();
    expect(store.getState().sync).toEqual({
      "tmp-1": { status: "failed", write: "create", error: "Not saved to the Gateway yet" },
    });
    store.getState().retry("tmp-1");
    await quiet(store);
    expect(store.getState().records.map((r) => r.id)).toEqual(["n1", "n2"]);
    expect(gw.writes()).toEqual(["POST /notes"]);
  });

  const TAGS = "test_tags";
  interface HydrateCase {
    name: string;
    routes: Record<string, Route> | null;
    /** The tags list goes through an endpoint decoder, as every area's list does. */
    decoded?: boolean;
    notes: string[];
    tags: string[];
    warns: number;
  }
  it.each<HydrateCase>([
    {
      name: "the Gateway cannot be reached: every cache is kept",
      routes: null,
      notes: ["A"],
      tags: ["T"],
      warns: 1,
    },
    {
      name: "one list fails: that kind is empty, the other replaced",
      routes: {
        "GET /notes": { data: [{ id: "g1", title: "G" }] },
        "GET /tags": { status: 503 },
      },
      notes: ["G"],
      tags: [],
      warns: 0,
    },
    {
      name: "one reply is not a list: every cache is kept",
      routes: { "GET /notes": { data: [] }, "GET /tags": { data: {} } },
      notes: ["A"],
      tags: ["T"],
      warns: 1,
    },
    {
      name: "one list's decoder refuses the reply: every cache is kept",
      routes: { "GET /notes": { data: [] }, "GET /tags": { data: "not a list" } },
      decoded: true,
      notes: ["A"],
      tags: ["T"],
      warns: 1,
    },
    {
      name: "one item is malformed: every cache is kept",
      routes: { "GET /notes": { data: [{ id: "g1" }] }, "GET /tags": { data: [] } },
      notes: ["A"],
      tags: ["T"],
      warns: 1,
    },
  ])("hydrating together when $name", async ({ routes, decoded, notes, tags, warns }) => {
    cache([n1]);
    cache([{ ...n3, title: "T" }], TAGS);
    if (routes) await withGateway(routes);
    else setGatewayConnection({ baseUrl: "http://127.0.0.1:9", apiKey: "k" });
    const noteList = noteStore();
    const tagList = noteStore(
      "/tags",
      TAGS,
      decoded ? get("/tags", v.array(GatewayRecord)) : undefined,
    );
    await hydrateTogether([noteList.hydration, tagList.hydration]);

    expect([noteList.getState().hydrated, tagList.getState().hydrated]).toEqual([true, true]);
    expect(noteList.getState().records.map((r) => r.title)).toEqual(notes);
    expect(tagList.getState().records.map((r) => r.title)).toEqual(tags);
    expect(stored().map((r: Note) => r.title)).toEqual(notes);
    expect(stored(TAGS).map((r: Note) => r.title)).toEqual(tags);
    const hydrateWarnings = warn.mock.calls.filter(
      (c) => c[0] === "[records] hydrate failed, keeping offline cache:",
    );
    expect(hydrateWarnings).toHaveLength(warns);
  });

  it("a reload keeps unsaved creates, unsent fields and records being deleted out of view", async () => {
    const n2: Note = { id: "n2", title: "B", body: "", createdAt: "c2" };
    const unsaved: Note = { id: "tmp-1", title: "U", body: "", createdAt: "local" };
    cache([n1, n2, unsaved]);
    const deletion = heldRoute();
    const gw = await withGateway({
      "PUT /notes/n1": { status: 500, body: "down" },
      "DELETE /notes/n2": deletion.route,
      "GET /notes": {
        data: [
          { id: "n1", title: "A on the Gateway", created_at: "c1" },
          { id: "n2", title: "B", created_at: "c2" },
          { id: "n3", title: "C", created_at: "c3" },
        ],
      },
    });
    const store = noteStore();
    store.getState().update("n1", { title: "A mine" });
    await quiet(store);
    store.getState().remove("n2");
    await vi.waitFor(() => expect(gw.writes()).toContain("DELETE /notes/n2"));

    await store.getState().hydrate();
    expect(store.getState().records).toEqual([{ ...n1, title: "A mine" }, n3, unsaved]);
    expect(stored()).toEqual(store.getState().records);
    expect(store.getState().sync).toEqual({
      n1: { status: "failed", write: "update", error: "API Error 500: down" },
      n2: { status: "pending" },
      "tmp-1": { status: "failed", write: "create", error: "Not saved to the Gateway yet" },
    });

    deletion.release(200, '{"data":null}');
    await quiet(store);
    expect(store.getState().records.map((r) => r.id)).toEqual(["n1", "n3", "tmp-1"]);
  });
});
