import { Building2 } from "lucide-react";
import { useEffect, useState } from "react";
import { Badge, EmptyState, PageHeader } from "../../../components";
import { errorText } from "../../../platform/error-text";
import { EntityMemoryList } from "../../memory/views";
import { entities as entitiesApi, type Entity } from "../api";
import { ContextEditor } from "./ContextEditor";
import { FieldEditor } from "./FieldEditor";
import { ProjectList } from "./ProjectList";

const SECTIONS = ["overview", "context", "projects", "memory"] as const;
type Section = (typeof SECTIONS)[number];

/** One entity: its name and fields, context, projects and memory. */
export function EntityDetail({ entityId }: { entityId: string | undefined }) {
  const [entity, setEntity] = useState<Entity | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const [section, setSection] = useState<Section>("overview");

  useEffect(() => {
    if (!entityId) return;
    // The tab keys this view by entity id, so each id starts with a fresh state.
    let live = true;
    entitiesApi
      .get(entityId)
      .then(
        (loaded) => live && setEntity(loaded),
        (err: unknown) => live && setError(errorText(err)),
      )
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [entityId]);

  if (!entityId)
    return (
      <EmptyState
        icon={<Building2 size={28} />}
        title="No entity selected"
        description="Open one from the Entities list."
      />
    );
  if (loading) return <p className="zl-page zl-muted">Loading…</p>;
  if (error || !entity)
    return <p className="zl-page zl-entity-error">{error || "Entity not found"}</p>;

  return (
    <div className="zl-page zl-entity-view">
      <PageHeader
        title={entity.name}
        marks={
          <>
            <Badge variant="info">{entity.entity_type}</Badge>
            {entity.status === "archived" && <Badge variant="warning">Archived</Badge>}
          </>
        }
      />
      <nav className="zl-entity-sections" aria-label="Entity sections">
        {SECTIONS.map((s) => (
          <button key={s} type="button" aria-current={s === section} onClick={() => setSection(s)}>
            {s.charAt(0).toUpperCase() + s.slice(1)}
          </button>
        ))}
      </nav>
      {section === "overview" && <FieldEditor entity={entity} onSaved={setEntity} />}
      {section === "context" && <ContextEditor entityId={entity.id} />}
      {section === "projects" && <ProjectList entityId={entity.id} />}
      {section === "memory" && <EntityMemoryList key={entity.id} entityId={entity.id} />}
    </div>
  );
}
