import { Input } from "../../../components";
import { isServerUrl } from "../network-connector";

export const URL_HINT =
  "An http(s) address of a network MCP server, or api-template:<slug> for a catalogue entry";
export const KEY_HINT = "Kept by the Gateway, which sends it to the server; not stored here";
export const BAD_URL = "Enter an http:// or https:// URL, or api-template:<slug>";

export interface NetworkFieldsProps {
  url: string;
  apiKey: string;
  onUrl(url: string): void;
  onKey(apiKey: string): void;
}

/** The server URL and key of a network connector, as both connector dialogs ask for them. */
export function NetworkFields({ url, apiKey, onUrl, onKey }: NetworkFieldsProps) {
  const bad = url.trim() !== "" && !isServerUrl(url);
  return (
    <>
      <Input
        label="Server URL"
        placeholder="https://mcp.example.com/mcp"
        hint={URL_HINT}
        error={bad ? BAD_URL : undefined}
        value={url}
        onChange={(e) => onUrl(e.target.value)}
      />
      <Input
        label="API key"
        type="password"
        placeholder="Optional"
        hint={KEY_HINT}
        value={apiKey}
        onChange={(e) => onKey(e.target.value)}
        autoComplete="off"
      />
    </>
  );
}
