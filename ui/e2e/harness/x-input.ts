// Real X input on the test display (see x-input.py for why WebDriver cannot do it).
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { ensureDisplay } from "./display";

const SCRIPT = fileURLToPath(new URL("./x-input.py", import.meta.url));

async function xInput(args: string[]): Promise<void> {
  const display = await ensureDisplay();
  execFileSync("python3", [SCRIPT, ...args], { env: { ...process.env, DISPLAY: display } });
}

/** A left click at a point of the screen. */
export const clickAt = (x: number, y: number) =>
  xInput(["click", String(Math.round(x)), String(Math.round(y))]);

/** Key presses for each character (letters and digits), into whatever has the focus. */
export const typeKeys = (text: string) => xInput(["type", text]);
