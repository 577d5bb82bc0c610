// Usage figures computed from the local execution log.
import type { ExecutionRecord } from "../../platform/settings/execution-log";

const DAY_MS = 86_400_000;
const COST_PER_THOUSAND_TOKENS = 0.005;

export interface DayBucket {
  date: string;
  requests: number;
  tokens: number;
  cost: number;
}

export interface UsageStats {
  todayRequests: number;
  weekTokens: number;
  daily: DayBucket[];
}

function dayLabel(time: Date): string {
  return time.toLocaleDateString("en-US", { month: "short", day: "numeric" });
}

export function usageStats(log: readonly ExecutionRecord[], now: Date = new Date()): UsageStats {
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const weekStart = today - 7 * DAY_MS;
  const daily: DayBucket[] = [];
  for (let back = 6; back >= 0; back--) {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back);
    daily.push({ date: dayLabel(day), requests: 0, tokens: 0, cost: 0 });
  }
  let todayRequests = 0;
  let weekTokens = 0;
  for (const record of log) {
    const at = new Date(record.timestamp);
    const time = at.getTime();
    const tokens = Number(record.tokens) || 0;
    if (time >= weekStart) {
      const bucket = daily.find((b) => b.date === dayLabel(at));
      if (bucket) {
        bucket.requests += 1;
        bucket.tokens += tokens;
      }
      weekTokens += tokens;
    }
    if (time >= today) todayRequests += 1;
  }
  for (const bucket of daily) bucket.cost = (bucket.tokens / 1000) * COST_PER_THOUSAND_TOKENS;
  return { todayRequests, weekTokens, daily };
}

/** M > 1000: "1.7K"; 1…1000: the number; 0: `fallback` as a plain number. */
export function tokenFigure(tokens: number, fallback: number): string {
  if (tokens > 1000) return `${(tokens / 1000).toFixed(1)}K`;
  if (tokens >= 1) return String(tokens);
  return String(fallback);
}
