import { useEffect, useState } from "react";
import { Badge, Card } from "../../../components";
import { relativeTime } from "../../../components/relative-time";
import { readExecutionLog, type ExecutionRecord } from "../../../platform/settings/execution-log";
import { governanceAudit, type AuditRow } from "../api";
import { KeysCard } from "./KeysCard";

const SHOWN = 50;

export function AuditSection({ readOnly }: { readOnly: boolean }) {
  // Read each time the section is entered (it mounts afresh).
  const [log] = useState<ExecutionRecord[]>(readExecutionLog);
  const [enforcements, setEnforcements] = useState<AuditRow[] | null>(null);
  useEffect(() => {
    // Members may not read the Gateway's audit; the local log still shows.
    governanceAudit
      .list({ limit: SHOWN })
      .then(setEnforcements)
      .catch(() => setEnforcements(null));
  }, []);

  return (
    <>
      <div className="zl-admin-row">
        <p>Every AI request is logged with model, token count, and status.</p>
        <span>{log.length} entries</span>
      </div>
      {log.length === 0 ? (
        <Card>
          No audit entries yet. Activity will appear here as you use chat, assistants, and
          automations.
        </Card>
      ) : (
        <table className="zl-admin-table" aria-label="Execution log">
          <thead>
            <tr>
              <th>Time</th>
              <th>Name</th>
              <th>Action</th>
              <th>Model</th>
              <th>Tokens</th>
              <th>Status</th>
            </tr>
          </thead>
          <tbody>
            {[...log]
              .reverse()
              .slice(0, SHOWN)
              .map((record) => (
                <tr key={record.id}>
                  <td>{relativeTime(record.timestamp)}</td>
                  <td>{record.entityName}</td>
                  <td>
                    <Badge>{record.action}</Badge>
                  </td>
                  <td>
                    <code>{record.model}</code>
                  </td>
                  <td>{record.tokens}</td>
                  <td>
                    <Badge variant={record.status === "success" ? "success" : "danger"}>
                      {record.status}
                    </Badge>
                  </td>
                </tr>
              ))}
          </tbody>
        </table>
      )}
      {enforcements && (
        <Card>
          <h3>Data-loss enforcement (Gateway)</h3>
          {enforcements.length === 0 ? (
            <p>No rule has acted yet.</p>
          ) : (
            <table className="zl-admin-table" aria-label="Data-loss enforcement">
              <thead>
                <tr>
                  <th>Time</th>
                  <th>Rule</th>
                  <th>Action</th>
                  <th>Where</th>
                  <th>Request</th>
                </tr>
              </thead>
              <tbody>
                {enforcements.map((row) => (
                  <tr key={row.id}>
                    <td>{relativeTime(row.created_at)}</td>
                    <td>
                      <code>{row.rule}</code>
                    </td>
                    <td>
                      <Badge variant={row.action === "block" ? "danger" : "warning"}>
                        {row.action}
                      </Badge>
                    </td>
                    <td>
                      {row.source} {row.direction}
                    </td>
                    <td>
                      <code>{row.request_id.slice(0, 8)}</code>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </Card>
      )}
      <KeysCard readOnly={readOnly} />
    </>
  );
}
