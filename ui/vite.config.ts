import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

const repoRoot = fileURLToPath(new URL("..", import.meta.url));

function revision(): string {
  try {
    return execFileSync("git", ["rev-parse", "--short", "HEAD"], { cwd: repoRoot })
      .toString()
      .trim();
  } catch {
    return "unknown";
  }
}

// The page lives in assets/ beside the theme sheet; the code lives in ui/src.
export default defineConfig({
  root: fileURLToPath(new URL("../assets", import.meta.url)),
  base: "/",
  plugins: [react()],
  define: {
    __ZENLARK_BUILD__: JSON.stringify({
      version: "0.1.0",
      revision: revision(),
      channel: "release",
      time: new Date().toISOString(),
    }),
  },
  build: {
    outDir: fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    assetsDir: "assets",
  },
  server: {
    port: 5173,
    strictPort: true,
    fs: { allow: [repoRoot] },
  },
});
