// Fixed when the document is built (see vite.config.ts).

export interface BuildInfo {
  version: string;
  revision: string;
  channel: string;
  time: string;
}

declare const __ZENLARK_BUILD__: BuildInfo | undefined;

export const BUILD: BuildInfo =
  typeof __ZENLARK_BUILD__ !== "undefined"
    ? __ZENLARK_BUILD__
    : { version: "0.1.0", revision: "unknown", channel: "release", time: "" };

/** Local date and time; the raw text when it is not a valid time. */
export function formatBuildTime(text: string): string {
  const time = Date.parse(text);
  if (Number.isNaN(time)) return text;
  return new Intl.DateTimeFormat(undefined, {
    year: "numeric",
    month: "short",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
  }).format(time);
}
