import { useEffect, useState } from "react";
import type { CatalogueEntry } from "../connectors";
import { marketplace } from "./api";
import { BUILT_IN_SERVERS, serverFromGateway } from "./servers";

/**
 * The Gateway's server catalogue once it answers with entries; the built-in
 * one until then, and for good when the request fails or the list is empty.
 */
export function useServerCatalogue(): CatalogueEntry[] {
  const [entries, setEntries] = useState(BUILT_IN_SERVERS);
  useEffect(() => {
    let live = true;
    marketplace.list().then(
      (items) => {
        if (live && items.length > 0) setEntries(items.map(serverFromGateway));
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return entries;
}
