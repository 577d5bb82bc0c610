// Links store: the saved web addresses, in the order added, written through
// to the local settings at every change.
import { create } from "zustand";
import { newId, nowIso } from "../../platform/ids";
import { localSettings } from "../../platform/settings/local-settings";

export const LINKS_KEY = "zenlark_links";

export interface SavedLink {
  id: string;
  title: string;
  url: string;
  createdAt: string;
}

export interface LinksState {
  links: SavedLink[];
  addLink(title: string, url: string): SavedLink;
  /** Open web tabs of the link stay open. */
  removeLink(id: string): void;
  updateLink(id: string, changes: Partial<Omit<SavedLink, "id">>): void;
}

/** Typed without a scheme, an address is taken as https; anything starting "http" (any case) stays as typed. */
export function withScheme(url: string): string {
  return /^http/i.test(url) ? url : `https://${url}`;
}

function readLinks(): SavedLink[] {
  const stored = localSettings.readJson<unknown>(LINKS_KEY, []);
  return Array.isArray(stored) ? (stored as SavedLink[]) : [];
}

export const useLinks = create<LinksState>()((set, get) => {
  const save = (links: SavedLink[]) => {
    set({ links });
    localSettings.writeJson(LINKS_KEY, links);
  };
  return {
    links: readLinks(),
    addLink(title, url) {
      const link = { id: newId(), title, url: withScheme(url), createdAt: nowIso() };
      save([...get().links, link]);
      return link;
    },
    removeLink(id) {
      save(get().links.filter((l) => l.id !== id));
    },
    updateLink(id, changes) {
      save(get().links.map((l) => (l.id === id ? { ...l, ...changes, id } : l)));
    },
  };
});

/** The links whose title or address contains `filter`, ignoring case, in list order. */
export function matchingLinks(links: SavedLink[], filter: string): SavedLink[] {
  const needle = filter.toLowerCase();
  return links.filter(
    (l) => l.title.toLowerCase().includes(needle) || l.url.toLowerCase().includes(needle),
  );
}
