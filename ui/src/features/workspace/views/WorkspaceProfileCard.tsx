import { useCallback, useEffect, useState } from "react";
import { Button, Card, useFlash } from "../../../components";
import { textList } from "../../../platform/gateway/fields";
import { workspaceProfiles, type WorkspaceProfile } from "../api";
import { ProfileEditor } from "./ProfileEditor";
import "./knowledge.css";

/** What the editor is open for: a new profile, or one profile. */
type Editing = { profile: WorkspaceProfile | null } | null;

/** The Settings card of the workspace profiles and the user's current one. */
export function WorkspaceProfileCard() {
  const [profiles, setProfiles] = useState<WorkspaceProfile[]>([]);
  const [activeId, setActiveId] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [switching, setSwitching] = useState<string | null>(null);
  const [saved, flashSaved] = useFlash(1500);
  const [editing, setEditing] = useState<Editing>(null);

  const load = useCallback(async () => {
    try {
      const [list, current] = await Promise.all([
        workspaceProfiles.list(),
        workspaceProfiles.current(),
      ]);
      setProfiles(list);
      setActiveId(current.profile?.id ?? null);
    } catch {
      // The card stays as it was.
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const activate = async (profile: WorkspaceProfile) => {
    if (switching || profile.id === activeId) return;
    setSwitching(profile.id);
    try {
      await workspaceProfiles.setCurrent({ profileId: profile.id, overrides: undefined });
      setActiveId(profile.id);
      flashSaved();
    } catch {
      // The previous profile stays active.
    } finally {
      setSwitching(null);
    }
  };

  const closeAndReload = () => {
    setEditing(null);
    void load();
  };

  return (
    <Card>
      <div className="zl-card-head zl-knowledge-row">
        <div>
          <h2 className="zl-card-title">Workspace profile</h2>
          <p className="zl-muted zl-small">
            Role-configured defaults for panes, skills, and recommended tools. Packs ship profiles;
            pick yours or create a custom one.
          </p>
        </div>
        <Button size="sm" variant="ghost" onClick={() => setEditing({ profile: null })}>
          + New
        </Button>
      </div>
      {editing && (
        <ProfileEditor
          key={editing.profile?.id ?? "new"}
          profile={editing.profile}
          onCancel={() => setEditing(null)}
          onDone={closeAndReload}
        />
      )}
      {loading ? (
        <p className="zl-muted">Loading…</p>
      ) : profiles.length === 0 ? (
        <p className="zl-knowledge-empty">
          No profiles installed yet. Install a pack (marketing-agency, law-firm, etc.) to seed role
          profiles.
        </p>
      ) : (
        <div className="zl-knowledge-tiles">
          {profiles.map((p) => (
            <div key={p.id} className="zl-knowledge-tile" data-active={p.id === activeId}>
              <button
                type="button"
                className="zl-knowledge-tile-body"
                disabled={p.id === activeId || switching !== null}
                onClick={() => void activate(p)}
              >
                <span className="zl-knowledge-tile-name">
                  {p.name}
                  {p.id === activeId && <span className="zl-knowledge-active">Active</span>}
                </span>
                {p.description && (
                  <span className="zl-knowledge-tile-text zl-small">{p.description}</span>
                )}
                <span className="zl-muted zl-small">
                  {textList(p.skill_palette).length} skills · {textList(p.tool_types).length} tools
                  {p.pack_slug && ` · pack: ${p.pack_slug}`}
                </span>
              </button>
              <button
                type="button"
                className="zl-knowledge-edit"
                aria-label={`Edit ${p.name}`}
                onClick={() => setEditing({ profile: p })}
              >
                Edit
              </button>
            </div>
          ))}
        </div>
      )}
      {saved && <p className="zl-knowledge-saved">Profile saved</p>}
    </Card>
  );
}
