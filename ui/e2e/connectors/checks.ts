// The server checks both runners share: the flows run wherever `run` sends
// them (the host window or Node); the judging happens here.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { expect, it } from "vitest";
import { makeTempDir } from "../harness/processes";
import { fnv1a } from "./fnv";
import { npxEnv, servers, writeBigFile } from "./fixtures";
import type { Scenarios } from "./scenarios";

type Run = <K extends keyof Scenarios>(
  name: K,
  ...args: Scenarios[K] extends (...a: infer A) => unknown ? A : never
) => Promise<Awaited<Scenarios[K] extends (...a: never[]) => infer R ? R : never>>;

export function defineServerChecks(run: () => Run) {
  const root = makeTempDir("mcp-fs");
  const files = join(root, "files");
  mkdirSync(files);
  const big = writeBigFile(files);
  const memoryFile = join(root, "memory.jsonl");

  it("starts real servers, through npx and directly, and lists their tools", async () => {
    await run()("setup", [
      { id: "everything", name: "Everything", command: servers.everythingNpx, env: npxEnv },
      { id: "files", name: "My Files!", command: servers.filesystem(files) },
      {
        id: "memory",
        name: "Memory",
        command: servers.memoryNpx,
        env: { ...npxEnv, MEMORY_FILE_PATH: memoryFile },
      },
      { id: "direct", name: "Direct", command: servers.everything },
    ]);
    const everything = await run()("start", "everything");
    expect(everything.status).toBe("ready");
    expect(everything.serverName).toBe("mcp-servers/everything");
    expect(everything.tools).toEqual(expect.arrayContaining(["echo", "get-tiny-image", "get-sum"]));

    const fs = await run()("start", "files");
    expect(fs.tools).toContain("read_text_file");
    expect(fs.definitions).toContain("my_files___read_text_file");
    expect((await run()("start", "memory")).tools).toContain("create_entities");
  });

  it.each([
    {
      name: "text",
      tool: "everything__echo",
      args: { message: "héllo 😀" },
      text: "Echo: héllo 😀",
      isError: false,
    },
    {
      name: "an image",
      tool: "everything__get-tiny-image",
      args: {},
      text: /\[image\]/,
      isError: false,
    },
    {
      name: "isError",
      tool: "my_files___read_text_file",
      args: { path: "/etc/passwd" },
      text: /Access denied/,
      isError: true,
    },
    {
      name: "a write that persists",
      tool: "memory__create_entities",
      args: { entities: [{ name: "Zenlark", entityType: "app", observations: ["works"] }] },
      text: /Zenlark/,
      isError: false,
    },
  ])("calls a tool that returns $name", async ({ tool, args, text, isError }) => {
    const result = await run()("call", tool, args);
    expect(result.isError).toBe(isError);
    if (typeof text === "string") expect(result.text).toBe(text);
    else expect(result.text).toMatch(text);
  });

  it("reads a ~7 MB multi-byte file through the filesystem server intact", async () => {
    const result = await run()("readDigest", "my_files___read_text_file", { path: big.path });
    expect(result.isError).toBe(false);
    expect(result.length).toBe(big.text.length);
    expect(result.hash).toBe(fnv1a(big.text));
  });

  it("tests a command without keeping its server, and reports one that cannot start", async () => {
    expect(await run()("test", servers.everything)).toMatchObject({
      success: true,
      serverName: "mcp-servers/everything",
    });
    const failed = await run()("test", "node -e process.exit(3)");
    expect(failed).toMatchObject({ success: false, error: "Process exited" });
  });

  it("restarts a killed server when the next call is routed to it", async () => {
    await run()("start", "direct");
    const before = await run()("pids");
    process.kill(before[before.length - 1], "SIGKILL");
    await expect.poll(() => run()("status", "direct"), { timeout: 10_000 }).toBe("error");

    expect(await run()("call", "direct__echo", { message: "again" })).toEqual({
      text: "Echo: again",
      isError: false,
    });
    expect((await run()("pids")).length).toBe(before.length + 1);
    expect(await run()("status", "direct")).toBe("ready");
  });

  return { root };
}

export type { Run };
