import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTabsStore } from "../../../app/tabs-store";
import { useTools, type Tool } from "../../tools";
import { setGatewayConnection } from "../../../platform/gateway/client";
import { createFakeHost } from "../../../platform/testing/fake-host";
import { startRoutedGateway, type Route } from "../../../platform/testing/routed-gateway";
import { readConnection, writeConnection } from "../connection-store";
import { mcpManager, type TestConnectionResult } from "../mcp-manager";
import { ConnectorDialog, type CatalogueEntry } from "./ConnectorDialog";
import { ConnectorNavList } from "./ConnectorNavList";
import { ConnectorsView, NEEDS_DESKTOP } from "./ConnectorsView";
import { BAD_URL } from "./NetworkFields";

const tool = (id: string, name: string, extra: Partial<Tool> = {}): Tool => ({
  id,
  name,
  toolType: "mcp_stdio",
  color: "#6B7280",
  letter: name.charAt(0),
  connected: true,
  createdAt: "2026-01-01T00:00:00.000Z",
  ...extra,
});

const tab = (data?: Record<string, unknown>) => ({
  id: "tab-x",
  type: "tools",
  title: "Connectors",
  closable: true,
  data,
});

function mockTest(result: TestConnectionResult) {
  return vi.spyOn(mcpManager, "testConnection").mockResolvedValue(result);
}

// No Gateway in these tests: creates fail quietly in the background, and
// deletes succeed unless a test says otherwise.
let deletesFail = false;

beforeEach(() => {
  window.localStorage.clear();
  window.sessionStorage.clear();
  deletesFail = false;
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(globalThis, "fetch").mockImplementation((_url, init) =>
    init?.method === "DELETE" && !deletesFail
      ? Promise.resolve(new Response('{"data":null}'))
      : Promise.reject(new Error("offline")),
  );
});

afterEach(() => {
  cleanup();
  useTools.setState({ records: [], sync: {} });
  vi.restoreAllMocks();
});

describe("Add connector dialog", () => {
  it("stores a trimmed name with its letter and colour, and the connection with the key kept secret", async () => {
    const user = userEvent.setup();
    render(<ConnectorNavList filter="" />);
    expect(screen.getByText("No connectors configured")).toBeTruthy();

    await user.click(screen.getByRole("button", { name: /Add connector/ }));
    const dialog = screen.getByRole("dialog", { name: "Add MCP Connector" });
    const connect = within(dialog).getByRole("button", { name: "Connect" });
    await user.type(within(dialog).getByLabelText("Connector Name"), "   slack bot ");
    expect(connect).toHaveProperty("disabled", true); // no URL yet
    await user.selectOptions(within(dialog).getByLabelText("Type"), "slack");
    await user.type(within(dialog).getByLabelText("MCP Server URL"), " node slack.js ");
    await user.type(within(dialog).getByLabelText("API Key / Token (optional)"), "xoxb-123456789");
    await user.click(connect);

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    const [added] = useTools.getState().records;
    expect(added).toMatchObject({
      name: "slack bot",
      letter: "S",
      toolType: "slack",
      color: "#E01E5A",
      connected: true,
    });
    await expect(readConnection(added.id)).resolves.toEqual({
      name: "slack bot",
      type: "slack",
      serverUrl: "node slack.js",
      apiKey: "xoxb-123456789",
    });
    expect(JSON.stringify({ ...window.localStorage })).not.toContain("xoxb-123456789");
  });
  it("a retry after the connection could not be saved reuses the record the first try made", async () => {
    const host = createFakeHost();
    host.install();
    host.failing.set("plugin:secrets|set", "keyring locked");
    try {
      const user = userEvent.setup();
      render(<ConnectorNavList filter="" />);
      await user.click(screen.getByRole("button", { name: /Add connector/ }));
      const dialog = screen.getByRole("dialog", { name: "Add MCP Connector" });
      const connect = within(dialog).getByRole("button", { name: "Connect" });
      await user.type(within(dialog).getByLabelText("Connector Name"), "Files");
      await user.selectOptions(within(dialog).getByLabelText("Type"), "mcp_stdio");
      await user.type(within(dialog).getByLabelText("MCP Server URL"), "node fs.js");
      await user.type(within(dialog).getByLabelText("API Key / Token (optional)"), "k-1");
      await user.click(connect);
      await within(dialog).findByText("Could not store the connection settings: keyring locked");
      expect(useTools.getState().records).toHaveLength(1);

      host.failing.delete("plugin:secrets|set");
      await user.type(within(dialog).getByLabelText("Connector Name"), " two");
      await user.click(connect);
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
      const records = useTools.getState().records;
      expect(records.map((t) => t.name)).toEqual(["Files two"]);
      await expect(readConnection(records[0].id)).resolves.toMatchObject({
        name: "Files two",
        apiKey: "k-1",
      });
    } finally {
      host.uninstall();
    }
  });
});

describe("connector list", () => {
  it("opens a tab for the clicked connector, and that tab shows it selected", async () => {
    const user = userEvent.setup();
    useTools.setState({ records: [tool("a", "Alpha"), tool("b", "Beta"), tool("c", "Gamma")] });
    render(<ConnectorNavList filter="" />);
    await user.click(screen.getByRole("button", { name: /^Gamma/ }));
    const opened = useTabsStore.getState().tabs.at(-1)!;
    expect(opened).toMatchObject({
      type: "tools",
      title: "Gamma",
      closable: true,
      data: { toolId: "c" },
    });

    cleanup();
    render(<ConnectorsView tab={opened} />);
    expect(screen.getByRole("heading", { name: "Gamma" })).toBeTruthy();
    expect(screen.getByRole("button", { name: /Gamma/, pressed: true })).toBeTruthy();
  });
});

describe("Connectors view", () => {
  it.each([
    { apiKey: "sk-abcdefgh1234", shown: "****************...1234" },
    { apiKey: "", shown: null },
  ])("shows the key $apiKey masked (or not at all)", async ({ apiKey, shown }) => {
    useTools.setState({ records: [tool("t", "Files")] });
    await writeConnection("t", { serverUrl: "node fs.js", apiKey });
    render(<ConnectorsView tab={tab()} />);
    await screen.findByText("Connection Details");
    expect(screen.getByText("Type: MCP STDIO")).toBeTruthy();
    if (shown) expect(screen.getByText(shown)).toBeTruthy();
    else expect(screen.queryByText("API Key")).toBeNull();
  });

  it.each([
    {
      name: "success",
      result: { success: true, tools: [{ name: "read" }, { name: "write" }], serverInfo: null },
      text: "Connected — 2 tools found",
      tools: ["read", "write"],
    },
    {
      name: "success without tools",
      result: { success: true, tools: [], serverInfo: null },
      text: "Connected — 0 tools found",
      tools: [],
    },
    {
      name: "failure",
      result: { success: false, tools: [], error: "Process exited" },
      text: "Process exited",
      tools: ["old"],
    },
  ])("tests the connection: $name", async ({ result, text, tools }) => {
    const host = createFakeHost();
    host.install();
    try {
      const user = userEvent.setup();
      useTools.setState({ records: [tool("t", "Files")] });
      await writeConnection("t", {
        serverUrl: "node fs.js",
        envVars: { ROOT: "/tmp" },
        mcpTools: ["old"],
      });
      const spy = mockTest(result as TestConnectionResult);
      render(<ConnectorsView tab={tab()} />);
      await user.click(await screen.findByRole("button", { name: "Test Connection" }));

      expect((await screen.findByRole("status")).textContent).toBe(text);
      expect(spy).toHaveBeenCalledWith({
        command: "node fs.js",
        envVars: { ROOT: "/tmp" },
        type: "mcp_stdio",
      });
      expect((await readConnection("t"))?.mcpTools).toEqual(tools);
    } finally {
      host.uninstall();
    }
  });

  it("in a browser tab, a local connector says it needs the desktop app instead of trying", async () => {
    const user = userEvent.setup();
    useTools.setState({ records: [tool("t", "Files")] });
    await writeConnection("t", { serverUrl: "node fs.js" });
    const spy = mockTest({ success: true, tools: [], serverInfo: null } as TestConnectionResult);
    render(<ConnectorsView tab={tab()} />);
    await user.click(await screen.findByRole("button", { name: "Test Connection" }));
    expect((await screen.findByRole("status")).textContent).toBe(NEEDS_DESKTOP);
    expect(screen.queryByText("Connected")).toBeNull();
    expect(spy).not.toHaveBeenCalled();
  });

  it("cannot test without a server URL, and selects the next connector after removal", async () => {
    const user = userEvent.setup();
    useTools.setState({ records: [tool("a", "Alpha"), tool("b", "Beta")] });
    render(<ConnectorsView tab={tab({ toolId: "a" })} />);
    expect(screen.getByRole("button", { name: "Test Connection" })).toHaveProperty(
      "disabled",
      true,
    );
    await user.click(screen.getByRole("button", { name: "Remove" }));
    expect(screen.getByRole("heading", { name: "Beta" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Remove" }));
    expect(screen.getByText("No connectors configured")).toBeTruthy();
  });

  it("removing a connector stops its server and forgets its record and key", async () => {
    const user = userEvent.setup();
    const stop = vi.spyOn(mcpManager, "stopServer").mockResolvedValue();
    await writeConnection("a", { serverUrl: "node s.js", apiKey: "sk-gone" });
    useTools.setState({ records: [tool("a", "Alpha")] });
    render(<ConnectorsView tab={tab({ toolId: "a" })} />);
    await user.click(screen.getByRole("button", { name: "Remove" }));
    expect(stop).toHaveBeenCalledWith("a");
    await waitFor(async () => expect(await readConnection("a")).toBeNull());
    expect(window.sessionStorage.getItem("zenlark_secret:zenlark_conn_a")).toBeNull();
  });
});

describe("sync marks", () => {
  it("mark a connector whose delete failed beside its rows, not inside them, and retry from there", async () => {
    const user = userEvent.setup();
    deletesFail = true;
    useTools.setState({ records: [tool("a", "Alpha"), tool("b", "Beta")] });
    render(
      <>
        <ConnectorNavList filter="" />
        <ConnectorsView tab={tab({ toolId: "a" })} />
      </>,
    );
    expect(screen.queryByRole("button", { name: "retry" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Remove" }));

    // The nav row and the view's list row of the restored record; once it is
    // selected again, its detail card too.
    await waitFor(() => expect(screen.getAllByRole("button", { name: "retry" })).toHaveLength(2));
    await user.click(screen.getByRole("button", { name: /Alpha/, pressed: false }));
    const retries = screen.getAllByRole("button", { name: "retry", description: "offline" });
    expect(retries).toHaveLength(3);
    for (const retry of retries) expect(retry.parentElement?.closest("button")).toBeNull();
    expect(useTools.getState().records.map((t) => t.id)).toEqual(["a", "b"]);

    deletesFail = false;
    await user.click(retries[0]);
    await waitFor(() => expect(useTools.getState().records.map((t) => t.id)).toEqual(["b"]));
    expect(screen.queryByRole("button", { name: "retry" })).toBeNull();
  });
});

describe("connector dialog", () => {
  const entry: CatalogueEntry = {
    id: "github",
    name: "GitHub",
    desc: "Repositories and issues.",
    url: "npx -y @modelcontextprotocol/server-github",
    type: "mcp_stdio",
    category: "Development",
    envVars: [
      {
        name: "GITHUB_TOKEN",
        label: "GitHub Token",
        required: true,
        secret: true,
        hint: "Personal access token",
      },
      { name: "GITHUB_HOST", label: "Host" },
    ],
  };

  it.each([
    { tools: [{ name: "search" }], message: "Connected to github. Found 1 tool: search" },
    { tools: [], message: "Connected to github. Found 0 tools" },
    {
      tools: [{ name: "search" }, { name: "get_issue" }],
      message: "Connected to github. Found 2 tools: search, get_issue",
    },
  ])("reports $message and saves what was entered", async ({ tools, message }) => {
    const user = userEvent.setup();
    const spy = mockTest({ success: true, tools, serverInfo: { name: "github", version: "1" } });
    const onSave = vi.fn();
    const onClose = vi.fn();
    render(<ConnectorDialog entry={entry} open onSave={onSave} onClose={onClose} />);
    const testButton = screen.getByRole("button", { name: "Test Connection" });
    expect(testButton).toHaveProperty("disabled", true); // the token is required
    await user.type(screen.getByLabelText("GitHub Token *"), "ghp_1");
    await user.click(testButton);

    expect(await screen.findByText(message)).toBeTruthy();
    expect(screen.getByText("Connection successful")).toBeTruthy();
    expect(spy).toHaveBeenCalledWith({
      command: entry.url,
      envVars: { GITHUB_TOKEN: "ghp_1" },
      type: "mcp_stdio",
    });
    await user.click(screen.getByRole("button", { name: "Save Connector" }));
    expect(onSave).toHaveBeenCalledWith(entry, {
      serverUrl: entry.url,
      envVars: { GITHUB_TOKEN: "ghp_1" },
      discoveredTools: tools.map((t) => t.name),
    });
  });

  it("goes back to Configure after a failure with everything entered kept", async () => {
    const user = userEvent.setup();
    mockTest({ success: false, tools: [], error: "MCP error -32000: bad token" });
    render(
      <ConnectorDialog entry={{ ...entry, envVars: [] }} open onSave={vi.fn()} onClose={vi.fn()} />,
    );
    expect(screen.getByText(/requires no additional configuration/)).toBeTruthy();
    const command = screen.getByLabelText("Server Command");
    await user.clear(command);
    await user.type(command, "node gh.js");
    await user.click(screen.getByRole("button", { name: "Test Connection" }));
    expect(await screen.findByText("MCP error -32000: bad token")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Connection failed" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Back to Configure" }));
    expect(screen.getByLabelText("Server Command")).toHaveProperty("value", "node gh.js");
  });
});

describe("network connectors", () => {
  let gateway: Awaited<ReturnType<typeof startRoutedGateway>>;
  let routes: Record<string, Route>;
  const TWO_TOOLS = { data: { tools: [{ name: "add" }, { name: "echo" }] } };

  beforeEach(async () => {
    vi.mocked(globalThis.fetch).mockRestore(); // these talk to a real server
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    routes = {};
    gateway = await startRoutedGateway(routes);
    setGatewayConnection({ baseUrl: gateway.url, apiKey: "k" });
  });
  afterEach(async () => {
    await mcpManager.stopAll();
    await gateway.close();
  });

  it("are tested through the Gateway before they exist, and a refused key keeps the dialog open", async () => {
    const user = userEvent.setup();
    routes["POST /tools/mcp/probe"] = { status: 502, body: "The MCP server answered HTTP 401" };
    routes["POST /tools"] = { data: { id: "gw-c" } };
    routes["PUT /tools/gw-c"] = { data: { id: "gw-c" } };
    routes["PUT /tools/gw-c/mcp/key"] = { status: 503, body: "The secret store is unavailable" };
    routes["GET /tools/gw-c/mcp/tools"] = TWO_TOOLS;
    render(<ConnectorNavList filter="" />);
    await user.click(screen.getByRole("button", { name: /Add connector/ }));
    const dialog = screen.getByRole("dialog", { name: "Add MCP Connector" });
    const testButton = within(dialog).getByRole("button", { name: "Test" });
    const connect = within(dialog).getByRole("button", { name: "Connect" });
    await user.type(within(dialog).getByLabelText("Connector Name"), "Calc");
    const url = within(dialog).getByLabelText("Server URL");
    await user.type(url, "npx calc-server");
    expect(within(dialog).getByText(BAD_URL)).toBeTruthy();
    expect(testButton).toHaveProperty("disabled", true);
    expect(connect).toHaveProperty("disabled", true);

    await user.clear(url);
    await user.type(url, "https://calc.example/mcp");
    await user.type(within(dialog).getByLabelText("API key"), "sk-bad");
    await user.click(testButton);
    await waitFor(() =>
      expect(within(dialog).getByRole("status").textContent).toBe(
        "The MCP server answered HTTP 401",
      ),
    );
    routes["POST /tools/mcp/probe"] = TWO_TOOLS;
    await user.clear(within(dialog).getByLabelText("API key"));
    expect(within(dialog).queryByRole("status")).toBeNull(); // the outcome was for the old key
    await user.type(within(dialog).getByLabelText("API key"), "sk-good");
    await user.click(testButton);
    await waitFor(() =>
      expect(within(dialog).getByRole("status").textContent).toBe("Found 2 tools: add, echo"),
    );
    expect(gateway.requests.map((r) => r.body)).toEqual([
      { serverUrl: "https://calc.example/mcp", apiKey: "sk-bad" },
      { serverUrl: "https://calc.example/mcp", apiKey: "sk-good" },
    ]);

    await user.click(connect);
    expect(
      await within(dialog).findByText(
        "Could not store the API key on the Gateway: The secret store is unavailable",
      ),
    ).toBeTruthy();
    routes["PUT /tools/gw-c/mcp/key"] = { status: 204 };
    await user.click(connect);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(useTools.getState().records.map((t) => [t.id, t.name, t.hasKey])).toEqual([
      ["gw-c", "Calc", true],
    ]);
    await expect(readConnection("gw-c")).resolves.toEqual({
      name: "Calc",
      type: "mcp_sse",
      serverUrl: "https://calc.example/mcp",
      mcpTools: ["add", "echo"],
    });
    expect(JSON.stringify({ ...window.sessionStorage, ...window.localStorage })).not.toContain(
      "sk-good",
    );
    await waitFor(() => expect(mcpManager.getServerStatus("gw-c")).toBe("ready"));
  });

  it("in a browser tab, a saved one is tested with what the Gateway keeps", async () => {
    const user = userEvent.setup();
    routes["GET /tools/gw-d/mcp/tools"] = TWO_TOOLS;
    useTools.setState({
      records: [
        tool("gw-d", "Docs", {
          toolType: "mcp_sse",
          serverUrl: "api-template:docs",
          hasKey: true,
        }),
      ],
    });
    render(<ConnectorsView tab={tab()} />);
    expect(screen.queryByText(NEEDS_DESKTOP)).toBeNull();
    expect(screen.getByText("api-template:docs")).toBeTruthy();
    expect(screen.getByText("Kept by the Gateway")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Test Connection" }));
    expect((await screen.findByRole("status")).textContent).toBe("Connected — 2 tools found");
    expect(screen.getAllByText(/^(add|echo)$/).map((chip) => chip.textContent)).toEqual([
      "add",
      "echo",
    ]);
    expect(gateway.requests.map((r) => `${r.method} ${r.path}`)).toEqual([
      "GET /tools/gw-d/mcp/tools",
    ]);
  });

  it("from the catalogue, asks for URL and key, and shows a failed save instead of closing", async () => {
    const user = userEvent.setup();
    routes["POST /tools/mcp/probe"] = TWO_TOOLS;
    const entry: CatalogueEntry = {
      id: "docs",
      name: "Docs",
      desc: "Search the docs.",
      url: "api-template:docs",
      type: "mcp_sse",
      category: "Search",
      envVars: [{ name: "DOCS_TOKEN", label: "Token", required: true, secret: true }],
    };
    const onSave = vi
      .fn()
      .mockRejectedValueOnce(new Error("Could not store the API key on the Gateway: down"))
      .mockResolvedValueOnce(undefined);
    const onClose = vi.fn();
    render(<ConnectorDialog entry={entry} open onSave={onSave} onClose={onClose} />);
    expect(screen.getByLabelText("Server URL")).toHaveProperty("value", "api-template:docs");
    expect(screen.queryByLabelText("Token *")).toBeNull();
    await user.type(screen.getByLabelText("API key"), "sk-docs");
    await user.click(screen.getByRole("button", { name: "Test Connection" }));
    expect(await screen.findByText("Connected to Docs. Found 2 tools: add, echo")).toBeTruthy();
    expect(gateway.requests[0].body).toEqual({ serverUrl: "api-template:docs", apiKey: "sk-docs" });

    await user.click(screen.getByRole("button", { name: "Save Connector" }));
    expect(
      await screen.findByText("Could not store the API key on the Gateway: down"),
    ).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "Save Connector" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onSave).toHaveBeenLastCalledWith(entry, {
      serverUrl: "api-template:docs",
      envVars: {},
      discoveredTools: ["add", "echo"],
      apiKey: "sk-docs",
    });
  });
});
