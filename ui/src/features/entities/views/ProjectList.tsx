import { FolderKanban } from "lucide-react";
import { useCallback, useEffect, useState, type FormEvent } from "react";
import {
  Badge,
  Button,
  EmptyState,
  Input,
  localDate,
  localDateTime,
  useAction,
} from "../../../components";
import { entities as entitiesApi, type Project } from "../api";

/** The entity's projects, with the form for a new one. */
export function ProjectList({ entityId }: { entityId: string }) {
  const [projects, setProjects] = useState<Project[]>([]);
  const [loading, setLoading] = useState(true);
  const [formShown, setFormShown] = useState(false);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setProjects(await entitiesApi.projects(entityId));
    } catch {
      setProjects([]);
    } finally {
      setLoading(false);
    }
  }, [entityId]);

  useEffect(() => {
    void load();
  }, [load]);

  return (
    <div className="zl-entity-projects">
      <header className="zl-entity-head">
        <div>
          <h2>Projects</h2>
          <p className="zl-muted zl-small">
            Scoped deliverables under this entity — campaigns, cases, engagements, deals.
          </p>
        </div>
        <Button variant="secondary" onClick={() => setFormShown((s) => !s)}>
          {formShown ? "Cancel" : "+ New Project"}
        </Button>
      </header>
      {formShown && (
        <NewProjectForm
          entityId={entityId}
          onCreated={() => {
            setFormShown(false);
            void load();
          }}
        />
      )}
      {loading ? (
        <p className="zl-muted">Loading…</p>
      ) : projects.length === 0 ? (
        <EmptyState
          icon={<FolderKanban size={28} />}
          title="No projects yet"
          description="Create one to brief agents with a specific deliverable."
        />
      ) : (
        <ul className="zl-entity-project-list">
          {projects.map((p) => (
            <li key={p.id}>
              <div className="zl-entity-project-head">
                <strong>{p.name}</strong>
                <Badge variant={p.status === "active" ? "info" : "default"}>{p.status}</Badge>
              </div>
              {p.description && <p>{p.description}</p>}
              <p className="zl-muted zl-small">
                {p.due_at && `Due ${localDate(p.due_at)} · `}Updated {localDateTime(p.updated_at)}
              </p>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function NewProjectForm({ entityId, onCreated }: { entityId: string; onCreated(): void }) {
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [due, setDue] = useState("");
  // A failed request leaves the inputs as typed; the form shows no error line.
  const { busy, run } = useAction();

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (busy || name.trim() === "") return;
    void run(async () => {
      await entitiesApi.createProject(entityId, {
        name: name.trim(),
        description: description.trim() || undefined,
        dueAt: due || undefined,
      });
      setName("");
      setDescription("");
      setDue("");
      onCreated();
    });
  };

  return (
    <form className="zl-entity-form" onSubmit={submit} aria-label="New project">
      <Input
        aria-label="Project name"
        autoFocus
        placeholder="Project name"
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <textarea
        aria-label="Project description"
        className="zl-input"
        rows={2}
        placeholder="Description (optional)"
        value={description}
        onChange={(e) => setDescription(e.target.value)}
      />
      <label className="zl-entity-form-row">
        <input
          type="date"
          aria-label="Due date"
          value={due}
          onChange={(e) => setDue(e.target.value)}
        />
        Due date (optional)
      </label>
      <div>
        <Button type="submit" disabled={busy || name.trim() === ""}>
          {busy ? "Creating…" : "Create"}
        </Button>
      </div>
    </form>
  );
}
