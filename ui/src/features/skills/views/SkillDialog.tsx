import { useId, useState } from "react";
import { Button, Input, Modal } from "../../../components";
import type { NewSkill, Skill } from "../records";
import { SkillHistory } from "./SkillHistory";

export type SkillFields = Pick<NewSkill, "name" | "description" | "category" | "systemPrompt">;

export interface SkillDialogProps {
  /** The skill to edit, or null to create one. */
  skill: Skill | null;
  open: boolean;
  onSave(fields: SkillFields): void;
  onClose(): void;
}

/** "Create Skill" or "Edit Skill". The body mounts per opening, so it starts from the skill. */
export function SkillDialog({ skill, open, onSave, onClose }: SkillDialogProps) {
  return (
    <Modal open={open} onClose={onClose} title={skill ? "Edit Skill" : "Create Skill"} size="lg">
      {open && <DialogBody skill={skill} onSave={onSave} onClose={onClose} />}
    </Modal>
  );
}

function DialogBody({ skill, onSave, onClose }: Omit<SkillDialogProps, "open">) {
  const [name, setName] = useState(skill?.name ?? "");
  const [description, setDescription] = useState(skill?.description ?? "");
  const [category, setCategory] = useState(skill?.category ?? "General");
  const [prompt, setPrompt] = useState(skill?.systemPrompt ?? "");
  const promptId = useId();
  // The Gateway refuses a blank prompt, so such a skill could never be saved there.
  const ready = name.trim() !== "" && prompt.trim() !== "";

  const save = () => {
    onSave({
      name: name.trim(),
      description: description.trim(),
      category,
      systemPrompt: prompt.trim(),
    });
    onClose();
  };

  return (
    <form
      className="zl-skill-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (ready) save();
      }}
    >
      <Input
        label="Name"
        placeholder="e.g. Deal Room Summary"
        value={name}
        onChange={(e) => setName(e.target.value)}
        autoFocus
      />
      <Input
        label="Description"
        placeholder="What does this skill do?"
        value={description}
        onChange={(e) => setDescription(e.target.value)}
      />
      <Input
        label="Category"
        placeholder="e.g. Sales, Legal, Finance"
        value={category}
        onChange={(e) => setCategory(e.target.value)}
      />
      <div className="zl-field">
        <label className="zl-label" htmlFor={promptId}>
          System Prompt
        </label>
        <textarea
          id={promptId}
          className="zl-input zl-skill-prompt"
          rows={6}
          placeholder="Enter the detailed instructions for this skill..."
          value={prompt}
          onChange={(e) => setPrompt(e.target.value)}
        />
      </div>
      {skill && <SkillHistory skillId={skill.id} onRestored={setPrompt} />}
      <div className="zl-skill-actions">
        <Button type="button" variant="secondary" onClick={onClose}>
          Cancel
        </Button>
        <Button type="submit" disabled={!ready}>
          {skill ? "Save Changes" : "Create"}
        </Button>
      </div>
    </form>
  );
}
