// Builds page-entry.ts into one classic script that a WebDriver "execute"
// can run inside the host window.
import { build } from "vite";
import { fileURLToPath } from "node:url";

export async function pageBundle(): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: "warn",
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    root: fileURLToPath(new URL(".", import.meta.url)),
    build: {
      write: false,
      minify: false,
      lib: {
        entry: fileURLToPath(new URL("./page-entry.ts", import.meta.url)),
        formats: ["iife"],
        name: "connectorsE2E",
      },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  for (const output of outputs) {
    if (!("output" in output)) continue;
    for (const chunk of output.output) if (chunk.type === "chunk") return chunk.code;
  }
  throw new Error("page bundle produced no script");
}
