import { useEffect, useState } from "react";
import { Card } from "../../../components";
import { readExecutionLog } from "../../../platform/settings/execution-log";
import { tenant } from "../../workspace";
import { tokenFigure, usageStats, type UsageStats } from "../usage-stats";
import { DailyChart } from "./DailyChart";

interface UsageRow {
  model?: unknown;
  request_count?: unknown;
  tokens_prompt?: unknown;
  tokens_completion?: unknown;
  estimated_cost?: unknown;
}

const num = (value: unknown) => (Number.isFinite(Number(value)) ? Number(value) : 0);

export function UsageSection() {
  // Read each time the section is entered (it mounts afresh).
  const [stats] = useState<UsageStats>(() => usageStats(readExecutionLog()));
  const [rows, setRows] = useState<UsageRow[]>([]);
  useEffect(() => {
    tenant
      .usage()
      .then((reply) => setRows(reply as UsageRow[]))
      .catch(() => {});
  }, []);

  const requests = rows.reduce((sum, r) => sum + num(r.request_count), 0);
  const tokens = rows.reduce((sum, r) => sum + num(r.tokens_prompt) + num(r.tokens_completion), 0);
  const cost = rows.reduce((sum, r) => sum + num(r.estimated_cost), 0);
  const localCost = stats.daily.reduce((sum, b) => sum + b.cost, 0);
  return (
    <>
      <div className="zl-admin-figures">
        <Card>
          <p className="zl-page-line">Requests this month (gateway)</p>
          <strong>{requests || stats.todayRequests}</strong>
        </Card>
        <Card>
          <p className="zl-page-line">Tokens this month (real)</p>
          <strong>{tokenFigure(tokens, stats.weekTokens)}</strong>
        </Card>
        <Card>
          <p className="zl-page-line">Est. cost this month (real)</p>
          <strong>${(cost || localCost).toFixed(2)}</strong>
        </Card>
      </div>
      {rows.length > 0 && (
        <Card>
          <h3>By model (this month)</h3>
          {rows.map((r) => (
            <div key={String(r.model)} className="zl-admin-row">
              <code>{String(r.model)}</code>
              <span>
                {num(r.request_count)} req ·{" "}
                {(num(r.tokens_prompt) + num(r.tokens_completion)).toLocaleString("en-US")} tok · $
                {num(r.estimated_cost).toFixed(4)}
              </span>
            </div>
          ))}
        </Card>
      )}
      <Card>
        <h3>Daily Token Usage</h3>
        {stats.daily.length === 0 ? (
          <p>No usage data yet. Run a chat, assistant, or automation to see metrics here.</p>
        ) : (
          <DailyChart days={stats.daily} />
        )}
      </Card>
    </>
  );
}
