import { useState } from "react";
import type { TabView } from "../../../app/registry";
import { useTabsStore } from "../../../app/tabs-store";
import { Button, Input } from "../../../components";
import { relativeTime } from "../../../components/relative-time";
import {
  EditorCard as Card,
  EditorHeader,
  RunDot,
  RunResultCard,
  useRunNow,
  ToolToggles,
  toggled,
} from "../../assistants/views";
import { useTools } from "../../tools";
import { automations } from "../api";
import type { Automation } from "../records";
import {
  clockError,
  cronFromForm,
  customDays,
  localTimeZone,
  nextRunText,
  scheduleDay,
  type ScheduleDay,
} from "../schedule";
import { useAutomations } from "../store";
import { ScheduleRow, type ScheduleForm } from "./ScheduleRow";

const SAVED_MS = 2000;
const UNSYNCED = "Save the engine first — it's still syncing to the server.";

interface Form extends ScheduleForm {
  name: string;
  systemPrompt: string;
  status: string;
  tools: string[];
  /** Day fields of the saved cron that "Every day" keeps. */
  kept: string | null;
  day: ScheduleDay;
}

function formOf(record: Automation | undefined): Form {
  const frequency = record?.frequency ?? "every-day";
  return {
    name: record?.name ?? "",
    systemPrompt: record?.systemPrompt ?? "",
    frequency,
    scheduleHour: record?.scheduleHour ?? "10",
    scheduleMinute: record?.scheduleMinute ?? "00",
    schedulePeriod: record?.schedulePeriod ?? "AM",
    status: record?.status === "active" ? "active" : "paused",
    tools: record?.tools ?? [],
    kept: frequency === "every-day" ? customDays(record?.scheduleCron) : null,
    day: scheduleDay(record?.scheduleCron, new Date()),
  };
}

function StatusLine({ record, status }: { record: Automation; status: string }) {
  return (
    <div className="zl-ed-stats">
      <span>
        Next run:{" "}
        {status === "active" ? nextRunText(record.scheduleCron, record.frequency) : "Paused"}
      </span>
      {record.lastRunAt && (
        <span>
          <RunDot status={record.lastRunStatus} />
          Last: {relativeTime(record.lastRunAt)}
        </span>
      )}
      {record.runCount > 0 && <span>Runs: {record.runCount}</span>}
    </div>
  );
}

/** The automation ("engine") editor (tab type "automation"). */
export const AutomationEditor: TabView = ({ tab }) => {
  const automationId = typeof tab.data?.automationId === "string" ? tab.data.automationId : null;
  const record = useAutomations((s) => s.records.find((a) => a.id === automationId));
  const hasTools = useTools((s) => s.records.length > 0);
  const [form, setForm] = useState(() => formOf(record));
  const {
    running,
    result,
    runNow: run,
  } = useRunNow({
    kind: "automation",
    store: useAutomations,
    run: (id) => automations.run(id),
    unsynced: UNSYNCED,
    tabId: tab.id,
  });
  const [saved, setSaved] = useState(false);
  // Refilled only when the tab moves to another automation: a run's
  // bookkeeping or a reload leaves the form as the user has it.
  const [filledFor, setFilledFor] = useState(automationId);
  if (filledFor !== automationId) {
    setFilledFor(automationId);
    setForm(formOf(record));
  }

  const edit = (changes: Partial<Form>) => setForm((f) => ({ ...f, ...changes }));
  const cron = cronFromForm(form, form.frequency, form.day, form.kept);
  const blankPrompt = form.systemPrompt.trim() === "";
  const canSave = form.name.trim() !== "" && !blankPrompt && clockError(form) === null;

  function save(): Automation | undefined {
    if (!canSave) return record;
    const fields = {
      name: form.name,
      systemPrompt: form.systemPrompt,
      frequency: form.frequency,
      scheduleHour: form.scheduleHour,
      scheduleMinute: form.scheduleMinute,
      schedulePeriod: form.schedulePeriod,
      scheduleCron: cron,
      // The typed time is the user's local time.
      scheduleTimezone: localTimeZone(),
      tools: form.tools,
      status: form.status,
    };
    const store = useAutomations.getState();
    let current = record;
    if (record) {
      store.update(record.id, fields);
    } else {
      current = store.create({ ...fields, description: "", channels: [], runCount: 0 });
      useTabsStore.getState().updateTab(tab.id, {
        title: form.name,
        data: { ...tab.data, automationId: current.id },
      });
    }
    setSaved(true);
    setTimeout(() => setSaved(false), SAVED_MS);
    return current;
  }

  function runNow() {
    if (!blankPrompt) void run(save(), form.name);
  }

  return (
    <div className="zl-ed">
      <div className="zl-ed-column">
        <EditorHeader
          title={form.name || "New Automation"}
          status={form.status}
          running={running}
          runningLabel="Running..."
          canRun={!blankPrompt}
          onRun={runNow}
          onStatus={(status) => edit({ status })}
        />
        {record && <StatusLine record={record} status={form.status} />}
        {result && <RunResultCard result={result} />}
        <Card>
          <Input
            label="Name"
            placeholder="Automation name"
            value={form.name}
            onChange={(e) => edit({ name: e.target.value })}
          />
          <ScheduleRow
            form={form}
            day={form.day}
            kept={form.kept}
            cron={cron}
            onChange={(changes) =>
              // Choosing a frequency replaces day fields kept from the saved cron.
              edit(changes.frequency !== undefined ? { ...changes, kept: null } : changes)
            }
          />
        </Card>
        {hasTools && (
          <Card title="Connected Tools">
            <p className="zl-ed-line">Select which MCP tools this automation can use.</p>
            <ToolToggles
              selected={form.tools}
              onToggle={(id) => edit({ tools: toggled(form.tools, id) })}
            />
          </Card>
        )}
        <Card title="Instructions">
          <p className="zl-ed-line">What should this automation do when it runs?</p>
          <textarea
            className="zl-ed-textarea"
            rows={6}
            aria-label="Instructions"
            placeholder="Enter automation instructions..."
            value={form.systemPrompt}
            onChange={(e) => edit({ systemPrompt: e.target.value })}
          />
        </Card>
        <div className="zl-ed-save">
          <Button onClick={() => save()} disabled={!canSave}>
            {saved ? "Saved!" : record ? "Save Changes" : "Create Automation"}
          </Button>
        </div>
      </div>
    </div>
  );
};
