import { describe, expect, it } from "vitest";
import type { CatalogueEntry } from "../connectors";
import { credentialsMap } from "./credentials";

const entry = (envVars: CatalogueEntry["envVars"]): CatalogueEntry => ({
  id: "x",
  name: "X",
  desc: "",
  url: "npx x",
  type: "mcp_stdio",
  category: "System",
  envVars,
});

describe("the install request's credentials", () => {
  it.each<{
    case: string;
    vars: CatalogueEntry["envVars"];
    values: Record<string, string>;
    want: Record<string, string>;
  }>([
    {
      case: "a secret token goes under api_key, a plain value under its lower-cased name",
      vars: [
        { name: "SLACK_BOT_TOKEN", label: "Bot", secret: true },
        { name: "SLACK_TEAM_ID", label: "Team", secret: false },
      ],
      values: { SLACK_BOT_TOKEN: "xoxb-1", SLACK_TEAM_ID: "T1" },
      want: { api_key: "xoxb-1", slack_team_id: "T1" },
    },
    {
      case: "a secret without token or key in its name keeps its name",
      vars: [{ name: "POSTGRES_CONNECTION_STRING", label: "C", secret: true }],
      values: { POSTGRES_CONNECTION_STRING: "postgresql://u@h/d" },
      want: { postgres_connection_string: "postgresql://u@h/d" },
    },
    {
      case: "a plain value named like a key is not a secret",
      vars: [{ name: "API_KEY_HINT", label: "H", secret: false }],
      values: { API_KEY_HINT: "v" },
      want: { api_key_hint: "v" },
    },
    {
      case: "empty and missing values are left out",
      vars: [
        { name: "A_TOKEN", label: "A", secret: true },
        { name: "B", label: "B", secret: false },
      ],
      values: { A_TOKEN: "" },
      want: {},
    },
    {
      case: "of several api_key values the last in catalogue order wins",
      vars: [
        { name: "FIRST_KEY", label: "1", secret: true },
        { name: "SECOND_TOKEN", label: "2", secret: true },
      ],
      values: { SECOND_TOKEN: "second", FIRST_KEY: "first" },
      want: { api_key: "second" },
    },
  ])("$case", ({ vars, values, want }) => {
    expect(credentialsMap(entry(vars), values)).toEqual(want);
  });
});
