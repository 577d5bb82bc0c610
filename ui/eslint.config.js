import js from "@eslint/js";
import tseslint from "typescript-eslint";
import importPlugin from "eslint-plugin-import";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import { readdirSync } from "node:fs";
import { join } from "node:path";

const features = readdirSync(join(import.meta.dirname, "src/features"), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

// The shell's shared part of app/: what the frame and the features both use.
// The rest of app/ (App, features.ts) is the composition root.
const APP_SHELL = [
  "registry.ts",
  "lifecycle.ts",
  "tabs-store.ts",
  "preferences-store.ts",
  "undo-notice.ts",
];
const APP_ROOT = "./src/app/!(registry|lifecycle|tabs-store|preferences-store|undo-notice).ts?(x)";

// Layers, as paths from ui/: `target` may not import from `from`.
const boundaries = [
  // The shared layers know no area, no frame and no application.
  ...["platform", "records", "components"].flatMap((layer) => [
    {
      target: `./src/${layer}`,
      from: "./src/features",
      message: "shared layers import no feature",
    },
    {
      target: `./src/${layer}`,
      from: "./src/frame",
      message: "shared layers import no frame code",
    },
    {
      target: `./src/${layer}`,
      from: "./src/app",
      message: "shared layers import nothing of app/",
    },
  ]),
  ...APP_SHELL.flatMap((file) => [
    {
      target: `./src/app/${file}`,
      from: "./src/features",
      message: "the shell imports no feature",
    },
    {
      target: `./src/app/${file}`,
      from: "./src/frame",
      message: "the shell imports no frame code",
    },
  ]),
  // The frame draws what is registered and imports no feature.
  { target: "./src/frame", from: "./src/features", message: "the frame imports no feature" },
  { target: "./src/frame", from: APP_ROOT, message: "the frame imports only app/'s shell" },
  // A feature imports the shared layers, the shell and other features' index.ts
  // (registration, stores and endpoints) or views.ts (the view parts it lends
  // to other features' views, apart so that registering loads no view).
  ...features.flatMap((feature) => [
    {
      target: `./src/features/${feature}`,
      from: "./src/features",
      except: [
        `./${feature}`,
        ...features.flatMap((other) => [`./${other}/index.ts`, `./${other}/views.ts`]),
      ],
      message: "a feature imports another only through its index.ts or views.ts",
    },
    {
      target: `./src/features/${feature}`,
      from: "./src/frame",
      message: "features import no frame code",
    },
    {
      target: `./src/features/${feature}`,
      from: APP_ROOT,
      message: "features import only app/'s shell",
    },
  ]),
];

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: {
      globals: { ...globals.browser, ...globals.node },
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    plugins: { "react-hooks": reactHooks, import: importPlugin },
    settings: {
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } },
      "import/extensions": [".ts", ".tsx", ".js"],
      "import/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-misused-promises": "error",
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    rules: {
      "import/no-restricted-paths": ["error", { zones: boundaries }],
      "import/no-cycle": ["error", { ignoreExternal: true }],
    },
  },
);
