// Prepares the settings file of the Gateway that ./run.sh starts:
//   node scripts/local-settings.mjs DATA_DIR
// Adds what a local Gateway needs and the file lacks, keeping everything
// else: a secret_key that seals connector keys at rest (32 random bytes,
// unless ZENLARK_SECRET_KEY provides one), and mcp_allow_private_addresses,
// since connectors on one's own machine or network are the point of a local
// Gateway. The file is written owner-only, as it holds the key.
import { randomBytes } from "node:crypto";
import { existsSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const file = join(process.argv[2], "settings.json");
const settings = existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : {};
let changed = false;
if (settings.secret_key === undefined && !process.env.ZENLARK_SECRET_KEY) {
  settings.secret_key = randomBytes(32).toString("base64");
  changed = true;
}
if (settings.mcp_allow_private_addresses === undefined) {
  settings.mcp_allow_private_addresses = true;
  changed = true;
}
if (changed) {
  const temporary = `${file}.tmp`;
  writeFileSync(temporary, `${JSON.stringify(settings, null, 2)}\n`, {
    mode: 0o600,
  });
  renameSync(temporary, file);
}
