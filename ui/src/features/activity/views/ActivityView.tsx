import { useEffect, useRef, useState } from "react";
import { Button, PageHeader, Select } from "../../../components";
import { loadActivity } from "../load";
import { grouped, shownRows, totals, type ActivityRow, type KindFilter } from "../rows";
import { ActivityPanel } from "./ActivityPanel";
import { ActivityTable } from "./ActivityTable";
import "./activity.css";

const REFRESH_MS = 15000;

const KIND_OPTIONS = [
  { value: "all", label: "All" },
  { value: "assistant", label: "Assistants" },
  { value: "automation", label: "Engines" },
  { value: "workflow", label: "Workflows" },
];
const STATUS_OPTIONS = [
  { value: "all", label: "All" },
  { value: "success", label: "Success" },
  { value: "error", label: "Error" },
  { value: "running", label: "Running" },
];

/** The tenant's run history (tab type "activity"). */
export function ActivityView() {
  const [rows, setRows] = useState<ActivityRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [kind, setKind] = useState<KindFilter>("all");
  const [status, setStatus] = useState("all");
  const [selected, setSelected] = useState<ActivityRow | null>(null);
  const [refresh, setRefresh] = useState(0);
  const latest = useRef(0);
  // Every load shows the loading text, an automatic one too.
  const reload = () => {
    setLoading(true);
    setRefresh((n) => n + 1);
  };

  useEffect(() => {
    const load = ++latest.current;
    loadActivity().then(
      (list) => {
        if (load !== latest.current) return;
        setRows(list);
        setLoading(false);
      },
      (error: unknown) => {
        if (load !== latest.current) return;
        console.error("[activity] load failed:", error);
        setLoading(false);
      },
    );
    // A result that arrives after the view has closed is dropped.
    return () => {
      if (latest.current === load) latest.current += 1;
    };
  }, [refresh]);

  useEffect(() => {
    if (!rows.some((r) => r.status === "running")) return;
    const timer = setInterval(reload, REFRESH_MS);
    return () => clearInterval(timer);
  }, [rows]);

  const shown = shownRows(rows, kind, status);
  const sum = totals(shown);
  return (
    <div className="zl-page zl-page-fixed">
      <PageHeader
        title="Activity"
        line="Full history of assistant and engine runs, traced to the event that triggered them."
      >
        <Button variant="outline" onClick={reload}>
          Refresh
        </Button>
      </PageHeader>
      <div className="zl-act-summary">
        <span className="zl-act-chip">Total runs: {sum.runs}</span>
        <span className="zl-act-chip">Tokens: {grouped(sum.tokens)}</span>
        <span className="zl-act-chip">Est. cost: ${sum.cost.toFixed(4)}</span>
        <div className="zl-act-filters">
          <Select
            label="Kind"
            options={KIND_OPTIONS}
            value={kind}
            onChange={(e) => setKind(e.target.value as KindFilter)}
          />
          <Select
            label="Status"
            options={STATUS_OPTIONS}
            value={status}
            onChange={(e) => setStatus(e.target.value)}
          />
        </div>
      </div>
      <div className="zl-act-main">
        <div className="zl-act-table-wrap">
          <ActivityTable
            rows={shown}
            loading={loading}
            selected={selected}
            onSelect={setSelected}
          />
        </div>
        <ActivityPanel row={selected} />
      </div>
    </div>
  );
}
