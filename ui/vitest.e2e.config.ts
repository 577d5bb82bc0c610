import { defineConfig } from "vitest/config";

// End-to-end flows start real processes (Gateway, Chromium, the host under
// Xvfb); they run one file at a time so two suites never fight for the CPU.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    // Torn down in reverse: the bus, the leftover check (while the display
    // still holds any bus autolaunched for it), then the display.
    globalSetup: [
      "e2e/harness/global-display.ts",
      "e2e/harness/global-leftovers.ts",
      "e2e/harness/global-bus.ts",
    ],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
