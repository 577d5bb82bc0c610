import { useState } from "react";
import type { TabView } from "../../../app/registry";
import { useTabsStore } from "../../../app/tabs-store";
import { Button, Input } from "../../../components";
import { relativeTime } from "../../../components/relative-time";
import { useTools } from "../../tools";
import { assistants } from "../api";
import type { Assistant, TriggerConfig } from "../records";
import { useAssistants } from "../store";
import { Card, EditorHeader, RunDot, RunResultCard, ToolToggles, toggled } from "./parts";
import { TriggerCard } from "./TriggerCard";
import { useRunNow } from "./use-run-now";

const SAVED_MS = 2000;
const UNSYNCED = "Save the assistant first — it's still syncing to the server.";

interface Form {
  name: string;
  description: string;
  systemPrompt: string;
  status: string;
  trigger: string;
  triggerConfig: TriggerConfig;
  selectedTools: string[];
}

function formOf(record: Assistant | undefined): Form {
  return {
    name: record?.name ?? "",
    description: record?.description ?? "",
    systemPrompt: record?.systemPrompt ?? "",
    status: record?.status === "active" ? "active" : "paused",
    trigger: record?.trigger || "manual",
    triggerConfig: record?.triggerConfig ?? {},
    selectedTools: record?.selectedTools ?? [],
  };
}

function RunStats({ record }: { record: Assistant }) {
  if (!record.lastRunAt && record.runCount <= 0) return null;
  return (
    <div className="zl-ed-stats">
      {record.lastRunAt && (
        <span>
          <RunDot status={record.lastRunStatus} />
          Last run: {relativeTime(record.lastRunAt)}
        </span>
      )}
      <span>Total runs: {record.runCount}</span>
    </div>
  );
}

/** The assistant editor (tab type "assistant"). */
export const AssistantEditor: TabView = ({ tab }) => {
  const assistantId = typeof tab.data?.assistantId === "string" ? tab.data.assistantId : null;
  const record = useAssistants((s) => s.records.find((a) => a.id === assistantId));
  const [form, setForm] = useState(() => formOf(record));
  const {
    running,
    result,
    runNow: run,
  } = useRunNow({
    kind: "assistant",
    store: useAssistants,
    run: (id) => assistants.run(id, undefined),
    unsynced: UNSYNCED,
    tabId: tab.id,
  });
  const [saved, setSaved] = useState(false);
  // Refilled whenever the record changes (a save, a run, a reload) or the tab moves to another.
  const [filledFrom, setFilledFrom] = useState(record);
  if (filledFrom !== record) {
    setFilledFrom(record);
    setForm(formOf(record));
  }

  const edit = (changes: Partial<Form>) => setForm((f) => ({ ...f, ...changes }));
  const blankPrompt = form.systemPrompt.trim() === "";
  const canSave = form.name.trim() !== "" && !blankPrompt;

  /** Saves when the form allows; returns the record the tab edits afterwards. */
  function save(): Assistant | undefined {
    if (!canSave) return record;
    const store = useAssistants.getState();
    let current = record;
    if (record) {
      store.update(record.id, form);
    } else {
      current = store.create({ ...form, runCount: 0 });
      useTabsStore.getState().updateTab(tab.id, {
        title: form.name,
        data: { ...tab.data, assistantId: current.id },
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
          title={form.name || "New Assistant"}
          status={form.status}
          running={running}
          runningLabel="Running…"
          canRun={!blankPrompt}
          onRun={runNow}
          onStatus={(status) => edit({ status })}
        />
        {record && <RunStats record={record} />}
        {result && <RunResultCard result={result} />}
        <Card>
          <Input
            label="Name"
            placeholder="e.g. Inbox Responder"
            value={form.name}
            onChange={(e) => edit({ name: e.target.value })}
          />
          <Input
            label="Description"
            placeholder="What does this assistant do?"
            value={form.description}
            onChange={(e) => edit({ description: e.target.value })}
          />
        </Card>
        <TriggerCard
          trigger={form.trigger}
          config={form.triggerConfig}
          assistantId={record?.id ?? null}
          onTrigger={(trigger) => edit({ trigger })}
          onConfig={(triggerConfig) => edit({ triggerConfig })}
        />
        <Card title="Connected Tools">
          <p className="zl-ed-line">The MCP connectors this assistant can use server-side.</p>
          <ToolsOrEmpty
            selected={form.selectedTools}
            onToggle={(id) => edit({ selectedTools: toggled(form.selectedTools, id) })}
          />
        </Card>
        <Card title="Instructions">
          <textarea
            className="zl-ed-textarea"
            rows={6}
            aria-label="Instructions"
            placeholder="You are a helpful assistant. When a trigger fires, …"
            value={form.systemPrompt}
            onChange={(e) => edit({ systemPrompt: e.target.value })}
          />
        </Card>
        <div className="zl-ed-save">
          <Button onClick={() => save()} disabled={!canSave}>
            {saved ? "Saved!" : record ? "Save Changes" : "Create Assistant"}
          </Button>
        </div>
      </div>
    </div>
  );
};

function ToolsOrEmpty(props: { selected: string[]; onToggle(id: string): void }) {
  const none = useTools((s) => s.records.length === 0);
  if (none) return <p className="zl-ed-line">No connectors yet. Open the Vuzuze to add one.</p>;
  return <ToolToggles {...props} />;
}
