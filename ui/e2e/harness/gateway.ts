// A real zenlark-gateway on a free loopback port with a temporary data folder
// and a fresh API key.
import { join } from "node:path";
import { makeTempDir, removeTempDir, repoRoot, runToCompletion, startProcess } from "./processes";

export interface KeyOptions {
  tenant?: string;
  email?: string;
  name?: string;
}

export interface RunningGateway {
  url: string;
  apiKey: string;
  dataDir: string;
  /** Creates another key (another user or tenant) in the same data folder. */
  createKey(options?: KeyOptions): Promise<string>;
  stop(): Promise<void>;
}

export interface GatewayOptions {
  /** Serve the built document (ui/dist) at "/" for browser mode. */
  ui?: boolean;
  env?: Record<string, string>;
  /** Reuse a data folder (for restart tests); it is then left in place on stop. */
  dataDir?: string;
  /** More `serve` options, such as `--smtp HOST:PORT`. */
  args?: string[];
  /**
   * Whether each key's tenant starts onboarded (the default), as a returning
   * user's would; a new tenant would otherwise meet the onboarding overlay,
   * which covers the frame.
   */
  onboarded?: boolean;
}

export function gatewayBinary(): string {
  return process.env.ZENLARK_GATEWAY_BIN ?? join(repoRoot, "build/server/zenlark-gateway");
}

export async function startGateway(options: GatewayOptions = {}): Promise<RunningGateway> {
  const binary = gatewayBinary();
  const ownsDataDir = options.dataDir === undefined;
  const dataDir = options.dataDir ?? makeTempDir("gateway");
  const env = { ...process.env, ...options.env };

  const createBareKey = async (key: KeyOptions = {}) => {
    const args = ["key", "create", "--data", dataDir];
    if (key.tenant) args.push("--tenant", key.tenant);
    if (key.email) args.push("--email", key.email);
    if (key.name) args.push("--name", key.name);
    const lines = (await runToCompletion(binary, args, { env })).trim().split("\n");
    return lines[lines.length - 1].trim();
  };

  const apiKey = await createBareKey();
  const args = ["serve", "--listen", "127.0.0.1:0", "--data", dataDir];
  if (options.ui) args.push("--ui", join(repoRoot, "ui/dist"));
  args.push(...(options.args ?? []));
  const server = startProcess(binary, args, { env });
  const [, url] = await server.waitForLine(/listening on (http:\/\/\S+)/);

  // A member of an onboarded tenant may not change it (403), which leaves it onboarded.
  const onboard = async (key: string) => {
    if (options.onboarded === false) return;
    const reply = await fetch(url + "/tenants/current", {
      method: "PUT",
      headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
      body: JSON.stringify({ onboarded_at: new Date().toISOString() }),
    });
    if (!reply.ok && reply.status !== 403)
      throw new Error(`marking the tenant onboarded: ${reply.status}`);
  };
  const createKey = async (key: KeyOptions = {}) => {
    const created = await createBareKey(key);
    await onboard(created);
    return created;
  };
  await onboard(apiKey);

  return {
    url,
    apiKey,
    dataDir,
    createKey,
    async stop() {
      await server.stop();
      if (ownsDataDir) removeTempDir(dataDir);
    },
  };
}
