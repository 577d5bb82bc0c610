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

/** The entity list, loaded once; the active entity's projects, reloaded when it changes. */
export function useContextLists(): { entities: EntityOption[]; projects: ProjectOption[] } {
  const { store, listEntities, listProjects } = useChatServices();
  const activeEntityId = useStore(store, (s) => s.activeEntityId);
  const [entities, setEntities] = useState<EntityOption[]>([]);
  const [projects, setProjects] = useState<{ entityId: string | null; list: ProjectOption[] }>({
    entityId: null,
    list: [],
  });

  useEffect(() => {
    let live = true;
    listEntities().then(
      (list) => live && setEntities(Array.isArray(list) ? list : []),
      () => live && setEntities([]),
    );
    return () => {
      live = false;
    };
  }, [listEntities]);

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
  }, [activeEntityId, listProjects]);

  return {
    entities,
    projects: activeEntityId && projects.entityId === activeEntityId ? projects.list : [],
  };
}

interface ContextPickerProps {
  entities: EntityOption[];
  projects: ProjectOption[];
  previewLoading: boolean;
  onClose(): void;
  onPreview(): void;
}

export function ContextPicker({
  entities,
  projects,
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
