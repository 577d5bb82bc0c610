// Command lines for the real MCP servers installed in the project's
// node_modules, and a large file with many multi-byte characters.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { repoRoot } from "../harness/processes";

const pkg = (name: string) =>
  join(repoRoot, "node_modules/@modelcontextprotocol", name, "dist/index.js");

export const servers = {
  /** Through npx, as users configure them; offline so nothing is fetched. */
  everythingNpx: "npx -y @modelcontextprotocol/server-everything",
  memoryNpx: "npx -y @modelcontextprotocol/server-memory",
  everything: `node ${pkg("server-everything")}`,
  filesystem: (root: string) => `node ${pkg("server-filesystem")} ${root}`,
};

export const npxEnv = { npm_config_offline: "true", npm_config_update_notifier: "false" };

/**
 * About 7 MB of text in which most characters take two to four bytes, so
 * the server's reply crosses many reads and splits characters between them.
 * The server sends the text twice (content and structured content) in one
 * line, which stays under the client's 10 Mi-character line limit only
 * because most characters are multi-byte.
 */
export function writeBigFile(dir: string): { path: string; text: string } {
  const lines: string[] = [];
  let bytes = 0;
  for (let i = 0; bytes < 7 * 1024 * 1024; i++) {
    const line = `行${i}：日本語のテキストを読み込みます、大きなファイルです。Größe äöü ✓ 😀🎉 "q" \\\t\n`;
    lines.push(line);
    bytes += Buffer.byteLength(line);
  }
  const text = lines.join("");
  const path = join(dir, "big.txt");
  writeFileSync(path, text);
  return { path, text };
}
