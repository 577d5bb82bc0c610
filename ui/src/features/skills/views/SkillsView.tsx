import { Plus, Sparkles } from "lucide-react";
import { useState } from "react";
import { openTab } from "../../../app/tabs-store";
import { Button, EmptyState, SearchInput } from "../../../components";
import type { Skill } from "../records";
import { matchesNameOrCategory } from "../search";
import { useSkills } from "../store";
import { SkillCard } from "./SkillCard";
import { SkillDialog, type SkillFields } from "./SkillDialog";
import "./skills.css";

type Editing = { skill: Skill | null } | null;

/** The content of a "skill" tab: the skills of the library, searched, edited and used. */
export function SkillsView() {
  const skills = useSkills((s) => s.records);
  const sync = useSkills((s) => s.sync);
  const [query, setQuery] = useState("");
  const [editing, setEditing] = useState<Editing>(null);
  const shown = skills.filter((s) => matchesNameOrCategory(s, query));
  const store = useSkills.getState;

  const save = (fields: SkillFields) => {
    const skill = editing?.skill;
    if (skill) store().update(skill.id, fields);
    else store().create({ ...fields, tier: "standard" });
  };

  const use = (skill: Skill) => {
    const id = useSkills.currentId(skill.id);
    // The chat binds itself to the skill its new tab names.
    openTab("chat", "Chat: " + skill.name, { skillId: id, skillName: skill.name });
  };

  return (
    <div className="zl-skills-view">
      <header className="zl-skills-head">
        <h1>Skills</h1>
        <SearchInput
          value={query}
          onChange={setQuery}
          onClear={() => setQuery("")}
          placeholder="Search skills..."
        />
        <Button onClick={() => setEditing({ skill: null })}>
          <Plus size={14} aria-hidden="true" /> Create Skill
        </Button>
      </header>
      {shown.length === 0 ? (
        <EmptyState
          icon={<Sparkles size={28} />}
          title="No skills found. Create one or install from the Vuzuze."
        />
      ) : (
        <div className="zl-skills-grid">
          {shown.map((skill) => (
            <SkillCard
              key={skill.id}
              skill={skill}
              sync={sync[skill.id]}
              onEdit={() => setEditing({ skill })}
              onDelete={() => store().remove(skill.id)}
              onUse={() => use(skill)}
              onRetry={() => store().retry(skill.id)}
            />
          ))}
        </div>
      )}
      <SkillDialog
        skill={editing?.skill ?? null}
        open={editing !== null}
        onSave={save}
        onClose={() => setEditing(null)}
      />
    </div>
  );
}
