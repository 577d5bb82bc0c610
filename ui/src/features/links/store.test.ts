import { beforeEach, describe, expect, test, vi } from "vitest";
import { LINKS_KEY, matchingLinks, withScheme, type SavedLink } from "./store";

// The store reads the saved list when its module loads, as at document start.
async function freshStore() {
  vi.resetModules();
  return (await import("./store")).useLinks;
}

const stored = () => JSON.parse(localStorage.getItem(LINKS_KEY) ?? "null") as SavedLink[];

beforeEach(() => localStorage.clear());

test.each([
  ["a host name and a path", "wiki.example.com/start", "https://wiki.example.com/start"],
  ["http", "http://intranet/dash", "http://intranet/dash"],
  ["https", "https://wiki.example.com", "https://wiki.example.com"],
  ["a host name that merely starts with http", "httpbin.org/get", "httpbin.org/get"],
  ["an upper-case scheme", "HTTPS://WIKI.EXAMPLE.COM", "HTTPS://WIKI.EXAMPLE.COM"],
])("an address typed with %s", (_name, typed, saved) => {
  expect(withScheme(typed)).toBe(saved);
});

describe("links store", () => {
  test("writes the whole list at every change and reads it back at the next start", async () => {
    const links = await freshStore();
    const wiki = links.getState().addLink("Wiki", "wiki.example.com");
    const dash = links.getState().addLink("Dashboard", "https://dash.example.com");
    expect(wiki.id).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(new Date(wiki.createdAt).toISOString()).toBe(wiki.createdAt);
    expect(stored().map((l) => l.url)).toEqual([
      "https://wiki.example.com",
      "https://dash.example.com",
    ]);

    links.getState().updateLink(dash.id, { title: "Metrics" });
    links.getState().removeLink(wiki.id);
    expect(stored()).toEqual([{ ...dash, title: "Metrics" }]);

    const restarted = await freshStore();
    expect(restarted.getState().links).toEqual([{ ...dash, title: "Metrics" }]);
  });

  test.each([
    ["missing", null],
    ["broken JSON", "[{"],
    ["not a list", '{"id":"x"}'],
  ])("a %s stored value gives an empty list", async (_name, value) => {
    if (value !== null) localStorage.setItem(LINKS_KEY, value);
    expect((await freshStore()).getState().links).toEqual([]);
  });
});

test("the filter matches the title or the address, ignoring case, in list order", () => {
  const link = (title: string, url: string): SavedLink => ({
    id: title,
    title,
    url,
    createdAt: "",
  });
  const links = [
    link("Team Wiki", "https://wiki.example.com"),
    link("Metrics", "https://grafana.internal/d/1"),
    link("Docs", "https://docs.example.com/WIKI"),
  ];
  expect(matchingLinks(links, "wiki").map((l) => l.id)).toEqual(["Team Wiki", "Docs"]);
  expect(matchingLinks(links, "GRAFANA").map((l) => l.id)).toEqual(["Metrics"]);
  expect(matchingLinks(links, "").length).toBe(3);
});
