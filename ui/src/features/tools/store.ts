// The tools store: connectors' Gateway records, created and removed on the
// Gateway. Of their edits only a network connector's server URL is sent (as
// the record's config); the connected flag stays local.
import { nowIso } from "../../platform/gateway/fields";
import { localSettings } from "../../platform/settings/local-settings";
import { createRecordStore } from "../../records/record-store";
import { tools } from "./api";
import { toolFromGateway, type NewTool, type Tool } from "./records";

function configOf(tool: Pick<Tool, "serverUrl">): Record<string, string> {
  return tool.serverUrl ? { serverUrl: tool.serverUrl } : {};
}

/** A store of its own, for tests; the app uses `useTools`. */
export function createToolStore() {
  return createRecordStore<Tool, NewTool>({
    name: "tool",
    storage: localSettings,
    storageKey: "zenlark_tools",
    draft: (fields) => ({ ...fields, createdAt: nowIso() }),
    list: () => tools.list(),
    fromGateway: (items) => items.map(toolFromGateway),
    create: (tool) =>
      tools.create({
        name: tool.name,
        toolType: tool.toolType,
        config: configOf(tool),
        permissions: {},
      }),
    update: (id, changes) =>
      "serverUrl" in changes ? tools.update(id, { config: configOf(changes) }) : undefined,
    remove: (id) => tools.delete(id),
  });
}

export const useTools = createToolStore();
