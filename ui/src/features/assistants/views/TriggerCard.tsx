import { useState } from "react";
import { Button, Input, Select } from "../../../components";
import { gatewayConnection } from "../../../platform/gateway/client";
import type { TriggerConfig } from "../records";
import { generateSecret, maskedSecret, maskedWebhookUrl, webhookUrl } from "../webhook";
import { Card } from "./parts";

const COPIED_MS = 1500;

export const TRIGGERS = [
  { value: "manual", label: "Manual (run on demand)" },
  { value: "email", label: "Incoming email" },
  { value: "webhook", label: "Webhook (external system posts to Zenlark)" },
  { value: "schedule", label: "Schedule (cron)" },
];

function CopyButton({
  name,
  text,
  copied,
  onCopied,
}: {
  name: string;
  text: string;
  copied: string | null;
  onCopied(name: string): void;
}) {
  return (
    <Button
      size="sm"
      variant="outline"
      aria-label={`Copy ${name}`}
      onClick={() =>
        void navigator.clipboard.writeText(text).then(
          () => onCopied(name),
          () => undefined,
        )
      }
    >
      {copied === name ? "Copied!" : "Copy"}
    </Button>
  );
}

function WebhookFields({
  assistantId,
  config,
  onChange,
}: {
  assistantId: string;
  config: TriggerConfig;
  onChange(config: TriggerConfig): void;
}) {
  const gatewayUrl = gatewayConnection().baseUrl;
  const [copied, setCopied] = useState<string | null>(null);
  const onCopied = (name: string) => {
    setCopied(name);
    setTimeout(() => setCopied((c) => (c === name ? null : c)), COPIED_MS);
  };
  const secret = config.secret || undefined;
  return (
    <>
      <p className="zl-ed-line">
        Any service can POST to this URL with a JSON body like <code>{'{"input": "..."}'}</code> to
        trigger a run.
      </p>
      <span className="zl-ed-label">Webhook URL</span>
      <div className="zl-ed-mono-row">
        <span className="zl-ed-mono" data-testid="webhook-url">
          {maskedWebhookUrl(gatewayUrl, assistantId, secret)}
        </span>
        <CopyButton
          name="webhook URL"
          text={webhookUrl(gatewayUrl, assistantId, secret)}
          copied={copied}
          onCopied={onCopied}
        />
      </div>
      <span className="zl-ed-label">Secret (optional)</span>
      <div className="zl-ed-mono-row">
        <span className="zl-ed-mono" data-testid="webhook-secret">
          {secret ? maskedSecret(secret) : "— not set —"}
        </span>
        <Button
          size="sm"
          variant="outline"
          onClick={() => onChange({ ...config, secret: generateSecret() })}
        >
          Generate
        </Button>
        {secret && <CopyButton name="secret" text={secret} copied={copied} onCopied={onCopied} />}
      </div>
      <p className="zl-ed-line">
        When set, Zenlark only accepts webhook POSTs whose ?token= or X-Zenlark-Token header matches
        this value.
      </p>
    </>
  );
}

export function TriggerCard({
  trigger,
  config,
  assistantId,
  onTrigger,
  onConfig,
}: {
  trigger: string;
  config: TriggerConfig;
  assistantId: string | null;
  onTrigger(trigger: string): void;
  onConfig(config: TriggerConfig): void;
}) {
  return (
    <Card title="Trigger">
      <p className="zl-ed-line">
        When this assistant should run. Manual triggers fire on &quot;Run Now&quot;; the others fire
        automatically from the server.
      </p>
      <Select
        label="Trigger type"
        options={TRIGGERS}
        value={trigger}
        onChange={(e) => onTrigger(e.target.value)}
      />
      {trigger === "email" && (
        <>
          <p className="zl-ed-line">
            Fires when an email arrives at your Zenlark inbox address. Optional filters run
            server-side:
          </p>
          <Input
            label="Sender contains (optional)"
            placeholder="@example.com"
            value={config.senderContains ?? ""}
            onChange={(e) => onConfig({ ...config, senderContains: e.target.value })}
          />
          <Input
            label="Subject contains (optional)"
            placeholder="Support:"
            value={config.subjectContains ?? ""}
            onChange={(e) => onConfig({ ...config, subjectContains: e.target.value })}
          />
        </>
      )}
      {trigger === "webhook" &&
        (assistantId ? (
          <WebhookFields assistantId={assistantId} config={config} onChange={onConfig} />
        ) : (
          <p className="zl-ed-line">
            Save this assistant first — the webhook URL is generated from its ID.
          </p>
        ))}
      {trigger === "schedule" && (
        <p className="zl-ed-line">
          Scheduled assistants use the same cron runner as engines. For a recurring assistant,
          create an <strong>Engine</strong> instead — it has a friendly schedule builder. Assistants
          are better suited for event and webhook triggers.
        </p>
      )}
    </Card>
  );
}
