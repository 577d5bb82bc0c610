import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "jsdom",
    // Some suites talk real HTTP and wait on real timers; on a shared two-core
    // machine the default five seconds is too tight to tell slow from stuck.
    testTimeout: 20_000,
  },
});
