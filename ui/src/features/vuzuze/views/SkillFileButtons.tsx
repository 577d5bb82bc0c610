import { Download, Upload } from "lucide-react";
import { useRef } from "react";
import { Button, downloadText } from "../../../components";
import { SKILLS_FILE_NAME, skillFromMarkdown, skillsToMarkdown, useSkills } from "../../skills";

/** "Import .md" (one skill per file) and "Export All" (every skill in one file). */
export function SkillFileButtons() {
  const picker = useRef<HTMLInputElement>(null);

  const importFile = async (file: File | undefined) => {
    if (!file) return;
    useSkills.getState().create(skillFromMarkdown(await file.text(), file.name));
  };

  return (
    <>
      <input
        ref={picker}
        type="file"
        accept=".md,.markdown,.txt"
        hidden
        data-testid="skill-file"
        onChange={(e) => {
          const input = e.currentTarget;
          void importFile(input.files?.[0]);
          // The same file may be chosen again.
          input.value = "";
        }}
      />
      <Button variant="outline" onClick={() => picker.current?.click()}>
        <Upload size={14} aria-hidden="true" /> Import .md
      </Button>
      <Button
        variant="outline"
        onClick={() =>
          downloadText(
            skillsToMarkdown(useSkills.getState().records),
            SKILLS_FILE_NAME,
            "text/markdown",
          )
        }
      >
        <Download size={14} aria-hidden="true" /> Export All
      </Button>
    </>
  );
}
