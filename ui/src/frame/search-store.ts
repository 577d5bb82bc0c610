// Search store: the title bar's search text, the navigation lists' filter.
import { create } from "zustand";

export interface SearchState {
  query: string;
  setQuery(query: string): void;
}

export const useSearchStore = create<SearchState>()((set) => ({
  query: "",
  setQuery: (query) => set({ query }),
}));
