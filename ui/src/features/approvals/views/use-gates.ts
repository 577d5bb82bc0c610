// The Approvals view's state: the status filter, the gate list with the
// metrics (requested together), and the selected gate. The first gate is
// selected after the first load, and after a filter change made with nothing
// selected; a decision leaves nothing selected.
import { useCallback, useEffect, useRef, useState } from "react";
import { approvals, type Gate, type Metrics } from "../api";

export function useGates() {
  const [status, setStatus] = useState("pending");
  const [gates, setGates] = useState<Gate[]>([]);
  const [metrics, setMetrics] = useState<Metrics | null>(null);
  const [loading, setLoading] = useState(true);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selectFirst = useRef(true);
  const latest = useRef(0);

  const load = useCallback(async (filter: string) => {
    const round = ++latest.current;
    setLoading(true);
    try {
      const [list, figures] = await Promise.all([
        approvals.gates({ status: filter }),
        approvals.metrics().catch(() => null),
      ]);
      if (round !== latest.current) return;
      setGates(list);
      setMetrics(figures);
      if (selectFirst.current && list.length > 0) setSelectedId(list[0].id);
      selectFirst.current = false;
    } catch {
      // The previous list and metrics stay on screen.
    } finally {
      if (round === latest.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load("pending");
  }, [load]);

  const changeStatus = (next: string) => {
    selectFirst.current = selectedId === null;
    setSelectedId(null);
    setStatus(next);
    void load(next);
  };

  const decided = useCallback(() => {
    selectFirst.current = false;
    setSelectedId(null);
    void load(status);
  }, [load, status]);
  const refresh = useCallback(() => void load(status), [load, status]);

  const selected = gates.find((gate) => gate.id === selectedId) ?? null;
  return {
    status,
    gates,
    metrics,
    loading,
    selected,
    select: setSelectedId,
    changeStatus,
    decided,
    refresh,
  };
}
