import type { Tab } from "../../../app/tabs-store";
import { EntityDetail } from "./EntityDetail";
import { EntityOverview } from "./EntityOverview";
import "./entities.css";

/** An "entity" tab: the overview when its data says so, else one entity's detail. */
export function EntityTab({ tab }: { tab: Tab }) {
  if (tab.data?.overview === true) return <EntityOverview />;
  const id = tab.data?.entityId;
  return <EntityDetail key={String(id)} entityId={typeof id === "string" ? id : undefined} />;
}
