// One private D-Bus session bus for the whole end-to-end run. With no bus
// configured (or an empty address, which libdbus reads as none), the
// accessibility bridge of every GTK program a test starts (the driver, the
// host) autolaunches a session bus and an accessibility bus through
// dbus-launch, and nobody ends them. With this bus's address in their
// environment they all use it, and it ends with the run.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { isRunning } from "./run-processes";

// No service directories: nothing is started on demand, so no test can reach
// the user's real keyring and the bus leaves no helper behind.
const CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

export interface SessionBus {
  address: string;
  pid: number;
  stop(): Promise<void>;
}

function signal(pid: number, name: NodeJS.Signals): void {
  try {
    process.kill(pid, name);
  } catch {
    // Already gone.
  }
}

export async function startSessionBus(): Promise<SessionBus> {
  const dir = mkdtempSync(join(tmpdir(), "zenlark-bus-"));
  const config = join(dir, "session.conf");
  writeFileSync(config, CONFIG);
  // --fork returns once the daemon listens; it prints its address, then its pid.
  const launcher = spawn(
    "dbus-daemon",
    [`--config-file=${config}`, "--fork", "--print-address=1", "--print-pid=1"],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const lines: string[] = [];
  await new Promise<void>((resolve, reject) => {
    createInterface({ input: launcher.stdout! }).on("line", (line) => {
      if (lines.push(line.trim()) === 2) resolve();
    });
    launcher.once("error", reject);
    launcher.once("exit", (code) => {
      if (lines.length < 2) reject(new Error(`dbus-daemon exited (${code}) before it was ready`));
    });
  });
  const [address, pidText] = lines;
  const pid = Number(pidText);
  return {
    address,
    pid,
    async stop() {
      signal(pid, "SIGTERM");
      const deadline = Date.now() + 5000;
      while (isRunning(pid) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      if (isRunning(pid)) signal(pid, "SIGKILL");
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
