// The X display the real-window flows use: the caller's own, or the private
// Xvfb that global-display.ts starts for the whole run.
export async function ensureDisplay(): Promise<string> {
  const display = process.env.DISPLAY;
  if (!display) throw new Error("no X display: run the flows with vitest.e2e.config.ts");
  return display;
}
