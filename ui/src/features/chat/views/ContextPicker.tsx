import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { useCover } from "../../../components";
import { useChatServices, type EntityOption, type ProjectOption } from "../services";

export function contextLabel(
  entities: readonly EntityOption[],
  projects: readonly ProjectOption[],
  entityId: string | null,
  projectId: string | null,
): string {
  const entity = entityId ? entities.find((e) => e.id === entityId) : undefined;
  if (!entity) return "No context";
  const project = projectId ? projects.find((p) => p.id === projectId) : undefined;
  return project ? `${entity.name} › ${project.name}` : entity.name;
}

export interface ContextLists {
  entities: EntityOption[];
  projects: ProjectOption[];
  /** Why the entity list failed to load, so an empty list is not read as "no entities". */
  entitiesError: string | null;
  /** Loads both lists again: each time the picker opens, and on Retry. */
  reload(): void;
}

/**
 * The entity list and the active entity's projects. They are loaded again
 * whenever the picker opens, so an entity or project made meanwhile in
 * another view is offered; the lists shown stay until the new ones arrive.
 */
export function useContextLists(): ContextLists {
  const { store, listEntities, listProjects } = useChatServices();
  const activeEntityId = useStore(store, (s) => s.activeEntityId);
  const [entities, setEntities] = useState<EntityOption[]>([]);
  const [entitiesError, setEntitiesError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [projects, setProjects] = useState<{ entityId: string | null; list: ProjectOption[] }>({
    entityId: null,
    list: [],
  });

  useEffect(() => {
    let live = true;
    listEntities().then(
      (list) => {
        if (!live) return;
        setEntities(Array.isArray(list) ? list : []);
        setEntitiesError(null);
      },
      (error: unknown) => {
        if (!live) return;
        setEntities([]);
        setEntitiesError(error instanceof Error ? error.message : String(error));
      },
    );
    return () => {
      live = false;
    };
  }, [listEntities, attempt]);

  useEffect(() => {
    if (!activeEntityId) return;
    let live = true;
    listProjects(activeEntityId).then(
      (list) =>
        live && setProjects({ entityId: activeEntityId, list: Array.isArray(list) ? list : [] }),
      () => live && setProjects({ entityId: activeEntityId, list: [] }),
    );
    return () => {
      live = false;
    };
  }, [activeEntityId, listProjects, attempt]);

  return {
    entities,
    projects: activeEntityId && projects.entityId === activeEntityId ? projects.list : [],
    entitiesError,
    reload: () => setAttempt((n) => n + 1),
  };
}

interface ContextPickerProps extends ContextLists {
  previewLoading: boolean;
  onClose(): void;
  onPreview(): void;
}

export function ContextPicker({
  entities,
  projects,
  entitiesError,
  reload,
  previewLoading,
  onClose,
  onPreview,
}: ContextPickerProps) {
  const { store } = useChatServices();
  const activeEntityId = useStore(store, (s) => s.activeEntityId);
  const activeProjectId = useStore(store, (s) => s.activeProjectId);
  const { setActiveEntity, setActiveProject } = store.getState();
  // Opens upwards, over the tab content area.
  useCover(true);

  return (
    <div className="zl-chat-popup zl-chat-context-popup" role="group" aria-label="Chat context">
      <button
        type="button"
        className="zl-chat-option"
        aria-pressed={!activeEntityId}
        onClick={() => {
          setActiveEntity(null);
          onClose();
        }}
      >
        No entity (global only)
      </button>
      {entitiesError !== null && (
        <div className="zl-chat-popup-error" role="alert">
          <span>Entities could not be loaded: {entitiesError}</span>
          <button type="button" className="zl-chat-option" onClick={reload}>
            Retry
          </button>
        </div>
      )}
      {entities.length > 0 && (
        <>
          <div className="zl-chat-popup-heading">Entities</div>
          {entities.map((e) => (
            <button
              key={e.id}
              type="button"
              className="zl-chat-option"
              aria-pressed={e.id === activeEntityId}
              onClick={() => setActiveEntity(e.id)}
            >
              {e.name} <small>{e.entity_type}</small>
            </button>
          ))}
        </>
      )}
      {activeEntityId && (
        <button type="button" className="zl-chat-option zl-chat-preview-row" onClick={onPreview}>
          {previewLoading ? "Loading…" : "▶ Preview context that will be sent"}
        </button>
      )}
      {activeEntityId && projects.length > 0 && (
        <>
          <div className="zl-chat-popup-heading">Projects</div>
          <button
            type="button"
            className="zl-chat-option"
            aria-pressed={!activeProjectId}
            onClick={() => {
              setActiveProject(null);
              onClose();
            }}
          >
            (no project)
          </button>
          {projects.map((p) => (
            <button
              key={p.id}
              type="button"
              className="zl-chat-option"
              aria-pressed={p.id === activeProjectId}
              onClick={() => {
                setActiveProject(p.id);
                onClose();
              }}
            >
              {p.name} <small>{p.status}</small>
            </button>
          ))}
        </>
      )}
    </div>
  );
}
