import { defineConfig } from "vitest/config";

// The MCP round-trip benchmark runs as one long "test" so it can use the
// end-to-end harness (host window, process tracking) written in TypeScript.
export default defineConfig({
  test: {
    include: ["scripts/bench/mcp-call.bench.ts"],
    environment: "node",
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
