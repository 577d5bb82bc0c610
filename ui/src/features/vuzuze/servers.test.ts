import { describe, expect, it } from "vitest";
import { BUILT_IN_SERVERS, serverFromGateway } from "./servers";

describe("a Gateway catalogue item as a server entry", () => {
  const item = (extra: Record<string, unknown>) => ({
    slug: "acme",
    name: "Acme",
    description: "Acme things",
    category: "Tools",
    transport: "stdio",
    ...extra,
  });

  it("takes its command from the slug and its fields as required values", () => {
    const fields = [
      { name: "ACME_TOKEN", label: "Token", type: "password", hint: "From Acme", placeholder: "x" },
      { name: "ACME_ORG", label: "", type: "text", hint: "", placeholder: "my-org" },
      { name: "ACME_ENV", label: "Env", type: "text" },
    ];
    expect(serverFromGateway(item({ required_fields: JSON.stringify(fields) }))).toEqual({
      id: "acme",
      name: "Acme",
      desc: "Acme things",
      url: "api-template:acme",
      type: "mcp_stdio",
      category: "Tools",
      envVars: [
        { name: "ACME_TOKEN", label: "Token", required: true, secret: true, hint: "From Acme" },
        { name: "ACME_ORG", label: "ACME_ORG", required: true, secret: false, hint: "my-org" },
        { name: "ACME_ENV", label: "Env", required: true, secret: false, hint: "" },
      ],
    });
  });

  it.each([
    ["http", "mcp_sse"],
    ["sse", "mcp_sse"],
    ["stdio", "mcp_stdio"],
    [undefined, "mcp_stdio"],
  ])("transport %s is type %s", (transport, type) => {
    expect(serverFromGateway(item({ transport })).type).toBe(type);
  });

  it.each([["not json"], [null], ['{"name":"X"}']])("fields %j give no values", (fields) => {
    expect(serverFromGateway(item({ required_fields: fields })).envVars).toEqual([]);
  });
});

it("the built-in catalogue holds the fourteen servers, every one started by npx", () => {
  expect(BUILT_IN_SERVERS.map((s) => s.id)).toEqual([
    "filesystem",
    "github",
    "slack",
    "google-drive",
    "postgres",
    "sqlite",
    "brave-search",
    "puppeteer",
    "memory",
    "fetch",
    "linear",
    "notion",
    "sentry",
    "stripe",
  ]);
  for (const s of BUILT_IN_SERVERS) expect(s.url).toMatch(/^npx -y /);
});
