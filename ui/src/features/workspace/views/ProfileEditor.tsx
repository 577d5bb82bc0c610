import { useState, type FormEvent } from "react";
import { Button, Input, useAction } from "../../../components";
import { splitList, textList } from "../../../platform/gateway/fields";
import { workspaceProfiles, type ProfileBody, type WorkspaceProfile } from "../api";

const yes = (v: unknown) => v === true || v === 1 || v === "1";

interface Props {
  profile: WorkspaceProfile | null;
  onCancel(): void;
  onDone(): void;
}

/** Made anew for each profile it edits (keyed by id), so it starts from that profile's values. */
export function ProfileEditor({ profile, onCancel, onDone }: Props) {
  const [slug, setSlug] = useState(profile?.slug ?? "");
  const [name, setName] = useState(profile?.name ?? "");
  const [icon, setIcon] = useState(profile?.icon ?? "");
  const [isDefault, setIsDefault] = useState(yes(profile?.is_default));
  const [description, setDescription] = useState(profile?.description ?? "");
  const [palette, setPalette] = useState(textList(profile?.skill_palette).join(", "));
  const [tools, setTools] = useState(textList(profile?.tool_types).join(", "));
  const [routine, setRoutine] = useState(profile?.daily_open_routine ?? "");
  const { busy, error, setError, run } = useAction();
  const act = (action: () => Promise<unknown>) =>
    void run(async () => {
      await action();
      onDone();
    });

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (slug.trim() === "" || name.trim() === "") {
      setError("slug + name required");
      return;
    }
    const body: ProfileBody = {
      slug: slug.trim(),
      name: name.trim(),
      description: description.trim() || undefined,
      icon: icon.trim() || undefined,
      skillPalette: splitList(palette),
      toolTypes: splitList(tools),
      dailyOpenRoutine: routine.trim() || undefined,
      isDefault,
    };
    act(() =>
      profile ? workspaceProfiles.update(profile.id, body) : workspaceProfiles.create(body),
    );
  };

  const remove = () => {
    if (!profile) return;
    if (!window.confirm(`Delete profile "${profile.name}"? This can't be undone.`)) return;
    act(() => workspaceProfiles.remove(profile.id));
  };

  return (
    <form className="zl-knowledge-editor" onSubmit={submit} aria-label="Profile editor">
      <div className="zl-card-title">
        {profile ? `Edit "${profile.name}"` : "New custom profile"}
      </div>
      <div className="zl-knowledge-row">
        <Input
          aria-label="Profile slug"
          className="zl-mono"
          placeholder="slug"
          value={slug}
          readOnly={profile !== null}
          onChange={(e) => setSlug(e.target.value)}
        />
        <Input
          aria-label="Profile name"
          placeholder="Name"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <Input
          aria-label="Profile icon"
          placeholder="icon"
          value={icon}
          onChange={(e) => setIcon(e.target.value)}
        />
        <label className="zl-knowledge-check">
          <input
            type="checkbox"
            checked={isDefault}
            onChange={(e) => setIsDefault(e.target.checked)}
          />
          Default for new users
        </label>
      </div>
      <Input
        aria-label="Profile description"
        placeholder="Description"
        value={description}
        onChange={(e) => setDescription(e.target.value)}
      />
      <Input
        label="Skill palette (slugs, comma-separated)"
        className="zl-mono"
        placeholder="client-report, creative-audit, …"
        value={palette}
        onChange={(e) => setPalette(e.target.value)}
      />
      <Input
        label="Recommended tool types (comma-separated)"
        className="zl-mono"
        placeholder="slack, gmail, notion, drive, …"
        value={tools}
        onChange={(e) => setTools(e.target.value)}
      />
      <label className="zl-knowledge-area">
        <span className="zl-label">Daily open routine (Markdown)</span>
        <textarea
          className="zl-input"
          rows={3}
          placeholder="Morning: review inbox, plan the day, …"
          value={routine}
          onChange={(e) => setRoutine(e.target.value)}
        />
      </label>
      {error && <p className="zl-knowledge-error">{error}</p>}
      <div className="zl-knowledge-row">
        <Button type="submit" disabled={busy}>
          {busy ? "Saving…" : profile ? "Save" : "Create profile"}
        </Button>
        <Button type="button" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
        {profile && profile.source !== "pack" && (
          <Button type="button" variant="danger" onClick={remove}>
            Delete
          </Button>
        )}
      </div>
    </form>
  );
}
