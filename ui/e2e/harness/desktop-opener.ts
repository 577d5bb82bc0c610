// The desktop's handler for web addresses, replaced for a host run by a script
// that records each address it is given: the host goes through the real GIO
// lookup (mimeapps.list, .desktop entry, launch) to reach it.
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readFileSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { makeTempDir } from "./processes";

export interface DesktopOpener {
  /** The environment that points the host's desktop lookup at the recorder. */
  env: Record<string, string>;
  /** The addresses opened so far, in order. */
  opened(): string[];
}

export function recordingDesktopOpener(): DesktopOpener {
  const xdg = makeTempDir("host-xdg");
  const log = join(xdg, "opened.txt");
  mkdirSync(join(xdg, "data/applications"), { recursive: true });
  mkdirSync(join(xdg, "data/glib-2.0"), { recursive: true });
  mkdirSync(join(xdg, "config"), { recursive: true });
  symlinkSync("/usr/share/glib-2.0/schemas", join(xdg, "data/glib-2.0/schemas"));
  const recorder = join(xdg, "record-open.sh");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(recorder, 0o755);
  writeFileSync(
    join(xdg, "data/applications/record-open.desktop"),
    `[Desktop Entry]\nType=Application\nName=Record\nExec=${recorder} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n`,
  );
  writeFileSync(
    join(xdg, "config/mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=record-open.desktop\nx-scheme-handler/http=record-open.desktop\n",
  );
  return {
    env: {
      XDG_DATA_DIRS: join(xdg, "data"),
      XDG_DATA_HOME: join(xdg, "data"),
      XDG_CONFIG_HOME: join(xdg, "config"),
    },
    opened: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
  };
}
