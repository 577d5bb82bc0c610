import { useEffect, useState } from "react";
import { openTab } from "../../../app/tabs-store";
import { entities as entitiesApi, type Entity } from "../api";
import "./entities.css";

const LOADED = 20;
const SHOWN = 15;

export const openOverview = () => openTab("entity", "Entities", { overview: true });
export const openEntity = (entity: Pick<Entity, "id" | "name">) =>
  openTab("entity", entity.name, { entityId: entity.id });

/** The navigation's "Entities" section: active entities by name, loaded once per appearance. */
export function EntityNavList({ filter }: { filter: string }) {
  const [list, setList] = useState<Entity[] | null>(null);

  useEffect(() => {
    let live = true;
    entitiesApi.list({ status: "active", perPage: LOADED }).then(
      (loaded) => live && setList(loaded),
      () => live && setList([]),
    );
    return () => {
      live = false;
    };
  }, []);

  const needle = filter.toLowerCase();
  const shown = (list ?? []).filter((e) => !needle || e.name.toLowerCase().includes(needle));
  return (
    <div className="zl-entity-nav">
      <button type="button" className="zl-entity-nav-all" onClick={openOverview}>
        See all entities →
      </button>
      {list === null && <p className="zl-muted zl-small">Loading…</p>}
      {list !== null && shown.length === 0 && <p className="zl-muted zl-small">No entities yet</p>}
      {shown.slice(0, SHOWN).map((entity) => (
        <button
          key={entity.id}
          type="button"
          className="zl-entity-nav-row"
          title={entity.name}
          onClick={() => openEntity(entity)}
        >
          {entity.name}
        </button>
      ))}
    </div>
  );
}
