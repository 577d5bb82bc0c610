// The connector flows against the real npm MCP servers on plain child
// processes: the client and manager without the host in between.
import { afterAll, describe } from "vitest";
import { removeTempDir } from "../harness/processes";
import { defineServerChecks, type Run } from "./checks";
import { nodeProcessPort } from "./node-port";
import { createScenarios } from "./scenarios";

const port = nodeProcessPort();
const scenarios = createScenarios(port);
const run: Run = (name, ...args) =>
  (scenarios[name] as (...a: unknown[]) => Promise<never>)(...(args as unknown[]));

describe("MCP servers on child processes", () => {
  const { root } = defineServerChecks(() => run);
  afterAll(async () => {
    await scenarios.stopAll();
    port.killAll();
    removeTempDir(root);
  });
});
