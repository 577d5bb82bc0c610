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

// The bridge's window, web-view and updater interfaces are the scripts
// loaded on demand, with the code highlighter's languages; everything else
// belongs in the one bundle, even modules that are imported late (the root
// view waits for the settings before it loads).
const BRIDGE_ON_DEMAND = /\/ui\/src\/platform\/bridge\/(window|webview|updater)\.ts$/;
const HIGHLIGHT_LANGUAGE = /\/highlight\.js\/(lib|es)\/languages\//;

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
    rolldownOptions: {
      output: {
        advancedChunks: {
          groups: [
            {
              name: "index",
              test: (id: string) => !BRIDGE_ON_DEMAND.test(id) && !HIGHLIGHT_LANGUAGE.test(id),
            },
          ],
        },
      },
    },
  },
  server: {
    port: 5173,
    strictPort: true,
    fs: { allow: [repoRoot] },
  },
});
