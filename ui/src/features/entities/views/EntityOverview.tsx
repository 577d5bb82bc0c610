import { Building2 } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { Button, EmptyState, PageHeader, localDateTime } from "../../../components";
import { errorText } from "../../../platform/error-text";
import { entities as entitiesApi, type Entity, type EntityType } from "../api";
import { openEntity } from "./EntityNavList";
import { NewEntityForm } from "./NewEntityForm";
import { NewTypeForm } from "./NewTypeForm";

/** All entities of the tenant by type, with the forms for a new type and a new entity. */
export function EntityOverview() {
  const [types, setTypes] = useState<EntityType[]>([]);
  const [list, setList] = useState<Entity[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const [typeFilter, setTypeFilter] = useState("all");
  const [archived, setArchived] = useState(false);
  const [form, setForm] = useState<"type" | "entity" | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    setError("");
    try {
      const [loadedTypes, loaded] = await Promise.all([
        entitiesApi.types().catch(() => [] as EntityType[]),
        entitiesApi.list({ status: archived ? "archived" : "active" }),
      ]);
      setTypes(loadedTypes);
      setList(loaded);
    } catch (err) {
      setError(errorText(err));
    } finally {
      setLoading(false);
    }
  }, [archived]);

  useEffect(() => {
    void load();
  }, [load]);

  const created = () => {
    setForm(null);
    void load();
  };
  const label = types.length === 1 ? types[0].label_singular : "Entity";
  const shown = typeFilter === "all" ? list : list.filter((e) => e.entity_type === typeFilter);
  const typeLabel = (slug: string) => types.find((t) => t.slug === slug)?.label_singular ?? slug;

  return (
    <div className="zl-page zl-entity-view">
      <PageHeader
        title="Entities"
        line="The clients, matters, patients, engagements, or accounts this tenant tracks."
      >
        <div className="zl-entity-actions">
          <Button variant="ghost" onClick={() => setForm("type")}>
            + New type
          </Button>
          <Button disabled={types.length === 0} onClick={() => setForm("entity")}>
            + New {label}
          </Button>
        </div>
      </PageHeader>
      <div className="zl-entity-filters" role="group" aria-label="Entity types">
        <button
          type="button"
          aria-pressed={typeFilter === "all"}
          onClick={() => setTypeFilter("all")}
        >
          All ({list.length})
        </button>
        {types.map((t) => (
          <button
            key={t.slug}
            type="button"
            aria-pressed={typeFilter === t.slug}
            onClick={() => setTypeFilter(t.slug)}
          >
            {t.label_plural} ({list.filter((e) => e.entity_type === t.slug).length})
          </button>
        ))}
        <label className="zl-entity-archived">
          <input
            type="checkbox"
            checked={archived}
            onChange={(e) => setArchived(e.target.checked)}
          />
          Archived
        </label>
      </div>
      {form === "type" && <NewTypeForm onCancel={() => setForm(null)} onCreated={created} />}
      {form === "entity" && (
        <NewEntityForm types={types} onCancel={() => setForm(null)} onCreated={created} />
      )}
      {error && <p className="zl-entity-error">{error}</p>}
      {loading ? (
        <p className="zl-muted">Loading…</p>
      ) : shown.length === 0 ? (
        types.length === 0 ? (
          <EmptyState
            icon={<Building2 size={28} />}
            title="No entity type installed"
            description="Install a pack (marketing-agency, law-firm, etc.) to define an entity type, or POST to /entities/types manually."
          />
        ) : (
          <EmptyState
            icon={<Building2 size={28} />}
            title="No entities yet"
            description="Create your first entity to start assembling per-entity context + memory."
          />
        )
      ) : (
        <table className="zl-entity-table">
          <thead>
            <tr>
              <th>Name</th>
              <th>Type</th>
              <th>Updated</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((entity) => (
              <tr key={entity.id} onClick={() => openEntity(entity)}>
                <td>{entity.name}</td>
                <td>{typeLabel(entity.entity_type)}</td>
                <td>{localDateTime(entity.updated_at)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
