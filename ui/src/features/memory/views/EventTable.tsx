import { Activity } from "lucide-react";
import { Badge, EmptyState, localDate, localDateTime } from "../../../components";
import type { MemoryEvent } from "../api";

export function EventTable({ events, loading }: { events: MemoryEvent[]; loading: boolean }) {
  if (loading) return <p className="zl-muted">Loading events…</p>;
  if (events.length === 0)
    return (
      <EmptyState
        icon={<Activity size={28} />}
        title="No events"
        description="Memory events are written by skills, workflows, and the compactor. When one lands, it will appear here."
      />
    );
  return (
    <div className="zl-memory-events">
      <table>
        <thead>
          <tr>
            <th>Occurred</th>
            <th>Scope</th>
            <th>Kind</th>
            <th>Body</th>
            <th>Source</th>
            <th>Compressed</th>
          </tr>
        </thead>
        <tbody>
          {events.map((event) => (
            <tr key={event.id}>
              <td>{localDateTime(event.occurred_at)}</td>
              <td>
                <Badge>{event.scope}</Badge>{" "}
                {event.scope_ref && <code>{event.scope_ref.slice(0, 8)}</code>}
              </td>
              <td className="zl-mono">{event.kind}</td>
              <td className="zl-memory-event-body" title={event.body}>
                {event.body}
              </td>
              <td>{event.source || "—"}</td>
              <td>{event.compressed_at ? localDate(event.compressed_at) : "—"}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
