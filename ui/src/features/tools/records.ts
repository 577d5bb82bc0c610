// A tool (a connector's Gateway record) as the interface keeps it, and how
// the Gateway's becomes one.
import {
  fieldRecord,
  isObject,
  nowIso,
  optionalText,
  parsedJson,
  text,
} from "../../platform/gateway/fields";

export interface Tool {
  id: string;
  name: string;
  toolType: string;
  color: string;
  letter: string;
  connected: boolean;
  createdAt: string;
  /** A network connector's server, which the Gateway reaches on its behalf. */
  serverUrl?: string;
  /** Whether the Gateway holds a key for the server; it never hands the key back. */
  hasKey?: boolean;
}

export type NewTool = Pick<Tool, "name" | "toolType" | "color" | "letter" | "connected"> &
  Pick<Tool, "serverUrl">;

export const GATEWAY_TOOL_COLOR = "#0f6e56";

export function toolFromGateway(item: unknown): Tool {
  const r = fieldRecord(item, "tool");
  if (typeof r.name !== "string" || r.name === "") throw new Error("tool record without a name");
  const config = parsedJson<Record<string, unknown>>(r.config, {}, isObject);
  const serverUrl = optionalText(config.serverUrl);
  return {
    id: text(r.id),
    name: r.name,
    toolType: text(r.tool_type),
    color: GATEWAY_TOOL_COLOR,
    letter: r.name.charAt(0).toUpperCase(),
    connected: r.status === "connected",
    createdAt: optionalText(r.created_at) ?? nowIso(),
    ...(serverUrl ? { serverUrl } : {}),
    ...(typeof r.has_key === "boolean" ? { hasKey: r.has_key } : {}),
  };
}
