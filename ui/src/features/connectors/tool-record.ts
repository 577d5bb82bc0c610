// The tool record behind a connector being added. A try whose later step
// failed (its connection or key not stored) leaves the record made; the
// next try reuses it instead of adding a second one.
import { useTools, type NewTool, type Tool } from "../tools";

/** Creates the record, or, given the id a previous try made, updates it and re-sends a failed create. */
export function toolRecordFor(fields: NewTool, previousId: string | null): Tool {
  const tools = useTools.getState();
  const id = previousId && useTools.currentId(previousId);
  const previous = tools.records.find((t) => t.id === id);
  if (!previous) return tools.create(fields);
  tools.update(previous.id, fields);
  tools.retry(previous.id);
  return { ...previous, ...fields };
}
