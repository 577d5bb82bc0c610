// Every bridge command the document sends must be in the host's permission
// set, or the host refuses it at run time. The set is one JSON file shared
// with the host's build.
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";

const uiSrc = join(__dirname, "../..");
const permissionFile = join(uiSrc, "../../host/src/bridge/permission-set.json");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === "testing" ? [] : sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

function commandsUsed(): Map<string, string> {
  const used = new Map<string, string>();
  for (const file of sourceFiles(uiSrc)) {
    for (const match of readFileSync(file, "utf8").matchAll(
      /["'`](plugin:[a-z_]+\|[a-z_]+)["'`]/g,
    )) {
      used.set(match[1], file.slice(uiSrc.length + 1));
    }
  }
  return used;
}

test.skipIf(!existsSync(permissionFile))("every command the document sends is permitted", () => {
  const allowed = new Set(
    (JSON.parse(readFileSync(permissionFile, "utf8")) as { commands: string[] }).commands,
  );
  const used = commandsUsed();
  expect(used.size).toBeGreaterThan(0);
  const refused = [...used].filter(([command]) => !allowed.has(command));
  expect(refused).toEqual([]);
});

test("the scan finds the wrappers' commands", () => {
  const used = commandsUsed();
  for (const command of [
    "plugin:window|destroy",
    "plugin:window|start_dragging",
    "plugin:store|set",
    "plugin:secrets|delete",
    "plugin:updater|check",
    "plugin:webview|create_webview",
  ]) {
    expect(used.has(command), command).toBe(true);
  }
});
