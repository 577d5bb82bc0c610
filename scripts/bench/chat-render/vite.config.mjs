import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: here,
  logLevel: "warn",
  plugins: [react()],
  build: {
    outDir: process.env.BENCH_OUT,
    emptyOutDir: true,
    minify: process.env.BENCH_MINIFY !== "0",
  },
});
