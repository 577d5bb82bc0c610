// One X display for the real-window flows: the caller's DISPLAY when it has
// one, else a private Xvfb that lives as long as the test file.
import { startProcess, type ManagedProcess } from "./processes";

let xvfb: ManagedProcess | undefined;
let display: string | undefined = process.env.DISPLAY;

export async function ensureDisplay(): Promise<string> {
  if (display) return display;
  // -displayfd 1 makes Xvfb pick a free display number and print it when ready.
  xvfb = startProcess("Xvfb", [
    "-displayfd",
    "1",
    "-screen",
    "0",
    "1920x1080x24",
    "-nolisten",
    "tcp",
  ]);
  const [, number] = await xvfb.waitForLine(/^(\d+)$/);
  display = `:${number}`;
  return display;
}

export async function stopDisplay(): Promise<void> {
  if (!xvfb) return;
  await xvfb.stop();
  xvfb = undefined;
  display = process.env.DISPLAY;
}
