import { Download, Upload } from "lucide-react";
import { useRef } from "react";
import { Button } from "../../../components";
import { SKILLS_FILE_NAME, skillFromMarkdown, skillsToMarkdown, useSkills } from "../../skills";

function download(text: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/markdown" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.click();
  // The download has taken its copy once the click has been handled.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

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
        onClick={() => download(skillsToMarkdown(useSkills.getState().records), SKILLS_FILE_NAME)}
      >
        <Download size={14} aria-hidden="true" /> Export All
      </Button>
    </>
  );
}
