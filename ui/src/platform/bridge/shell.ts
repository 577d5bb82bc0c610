// Typed wrappers for the host's child-process and URL-opening commands.
import { createChannel, invoke } from "./bridge";

export interface ChildTerminated {
  code: number | null;
  signal: number | string | null;
}

/** One message of a spawned child's event channel. */
export type ChildEvent =
  | { event: "Stdout"; payload: string }
  | { event: "Stderr"; payload: string }
  | { event: "Terminated"; payload: ChildTerminated }
  | { event: "Error"; payload: string };

export interface SpawnOptions {
  env?: Record<string, string>;
}

/** Starts `program` (a name the host's spawn scope allows); events arrive in the host's order. */
export async function spawn(
  program: string,
  args: string[],
  options: SpawnOptions,
  onEvent: (event: ChildEvent) => void,
): Promise<number> {
  const channel = createChannel<ChildEvent>(onEvent);
  return invoke<number>("plugin:shell|spawn", {
    program,
    args,
    options: { env: options.env ?? {} },
    onEvent: channel,
  });
}

/** Writes `buffer` unchanged; the caller adds its own line feed. Fails if the child is gone. */
export async function stdinWrite(pid: number, buffer: string): Promise<void> {
  await invoke<null>("plugin:shell|stdin_write", { pid, buffer });
}

export async function kill(pid: number): Promise<void> {
  await invoke<null>("plugin:shell|kill", { cmd: "killChild", pid });
}

/** Opens a mailto:, tel:, http: or https: address with the system's handler. */
export async function open(path: string): Promise<void> {
  await invoke<null>("plugin:shell|open", { path });
}
