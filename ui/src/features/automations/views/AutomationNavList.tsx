import { EditorNavList } from "../../assistants/views";
import { scheduleLine } from "../schedule";
import { useAutomations } from "../store";

/** The navigation's "Engines" section: the automations. */
export function AutomationNavList({ filter }: { filter: string }) {
  const automations = useAutomations((s) => s.records);
  const remove = useAutomations((s) => s.remove);
  return (
    <EditorNavList
      rows={automations.map((a) => ({
        id: a.id,
        name: a.name,
        detail: scheduleLine(a.frequency, a),
      }))}
      filter={filter}
      tabType="automation"
      idField="automationId"
      newTitle="New Engine"
      newLabel="New engine"
      onRemove={remove}
    />
  );
}
