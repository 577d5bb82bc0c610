import { useAssistants } from "../store";
import { EditorNavList } from "./EditorNavList";

/** The navigation's "Assistants" section. */
export function AssistantNavList({ filter }: { filter: string }) {
  const assistants = useAssistants((s) => s.records);
  const remove = useAssistants((s) => s.remove);
  return (
    <EditorNavList
      rows={assistants.map((a) => ({
        id: a.id,
        name: a.name,
        detail: a.description || "No description",
      }))}
      filter={filter}
      tabType="assistant"
      idField="assistantId"
      newTitle="New Assistant"
      newLabel="New assistant"
      onRemove={remove}
    />
  );
}
