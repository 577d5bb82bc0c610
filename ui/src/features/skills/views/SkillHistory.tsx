import { useEffect, useState } from "react";
import { Button } from "../../../components";
import { relativeTime } from "../../../components/relative-time";
import { errorText } from "../../../platform/error-text";
import { isTemporaryId } from "../../../records/temporary-id";
import { skills, type SkillVersion } from "../api";
import { useSkills } from "../store";

type Versions = { status: "loading" } | { status: "failed"; error: string } | SkillVersion[];

function firstLine(prompt: string): string {
  return prompt.trimStart().split("\n", 1)[0];
}

/**
 * "Version N" and the versions the Gateway keeps, newest first. Restoring
 * one saves its prompt as a new version, so no version is ever lost.
 */
export function SkillHistory({
  skillId,
  onRestored,
}: {
  skillId: string;
  onRestored(prompt: string): void;
}) {
  const id = useSkills.currentId(skillId);
  const [versions, setVersions] = useState<Versions>({ status: "loading" });
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (isTemporaryId(id)) return;
    let live = true;
    skills.versions(id).then(
      (list) => live && setVersions(list),
      (error: unknown) => live && setVersions({ status: "failed", error: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [id]);

  // A skill the Gateway has not acknowledged has no versions there yet.
  if (isTemporaryId(id) || !Array.isArray(versions)) {
    return "error" in versions ? <p className="zl-field-error">{versions.error}</p> : null;
  }
  const [latest] = versions;

  const restore = (old: SkillVersion) => {
    useSkills.getState().update(id, { systemPrompt: old.system_prompt });
    const next = {
      version: (latest?.version ?? 0) + 1,
      system_prompt: old.system_prompt,
      created_at: new Date().toISOString(),
    };
    setVersions([next, ...versions]);
    onRestored(old.system_prompt);
  };

  return (
    <div className="zl-skill-history">
      <div className="zl-skill-history-head">
        {latest && <span>Version {latest.version}</span>}
        <button type="button" className="zl-link-button" onClick={() => setOpen(!open)}>
          History
        </button>
      </div>
      {open && (
        <ol className="zl-skill-versions" aria-label="Versions">
          {versions.map((v, i) => (
            <li key={v.version}>
              <span className="zl-skill-version-number">Version {v.version}</span>
              <time dateTime={v.created_at} title={v.created_at}>
                {relativeTime(v.created_at)}
              </time>
              <span className="zl-skill-version-line">{firstLine(v.system_prompt)}</span>
              {i > 0 && (
                <Button type="button" size="sm" variant="outline" onClick={() => restore(v)}>
                  Restore
                </Button>
              )}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
