// The content of each onboarding step; the overlay draws the frame around it.
import { Card } from "../../../components";
import { credentialFields, listLength } from "../onboarding/steps";
import { connectChosen, togglePick, useOnboarding } from "../onboarding/store";

const set = useOnboarding.setState;

function Welcome() {
  return (
    <>
      <h2>Welcome to Zenlark</h2>
      <p>
        Your AI workbench — chat, automate, connect your tools, all governed through one gateway.
        This takes about two minutes.
      </p>
      <ul>
        <li>Pick a few starter skills (we&apos;ll install them).</li>
        <li>Connect one tool to start (more later — Slack, Notion, GitHub, etc.).</li>
        <li>Create your first background assistant.</li>
      </ul>
    </>
  );
}

function PackStep() {
  const { catalogue, packSlug } = useOnboarding();
  return (
    <>
      <h2>Install a pack (optional)</h2>
      <p>
        Packs are a pre-configured bundle for a type of business — entity schema, role profiles,
        skills, and workflows. Install one to skip the setup, or skip and configure manually.
      </p>
      <div className="zl-onb-grid zl-onb-grid-1">
        {catalogue.map((pack) => (
          <Card
            key={pack.slug}
            className={packSlug === pack.slug ? "zl-onb-chosen" : ""}
            onClick={() => set({ packSlug: pack.slug })}
          >
            <div className="zl-onb-name">{pack.name}</div>
            <div className="zl-onb-muted">{pack.description}</div>
            <div className="zl-onb-stats">
              <span>{pack.stats.profiles} profiles</span>
              <span>{pack.stats.skills} skills</span>
              <span>{pack.stats.workflows} workflows</span>
              <span>{pack.stats.automations} automations</span>
            </div>
          </Card>
        ))}
        <Card
          className={`zl-onb-skip${packSlug === null ? " zl-onb-chosen" : ""}`}
          onClick={() => set({ packSlug: null })}
        >
          <div className="zl-onb-name">Skip — start with a blank workspace</div>
          <div className="zl-onb-muted">
            You can drop a custom <code>.pack.json</code> from the Packs tab anytime.
          </div>
        </Card>
      </div>
    </>
  );
}

function RoleStep() {
  const { profiles, profileId } = useOnboarding();
  return (
    <>
      <h2>Pick your role</h2>
      <p>
        Each role ships with its own pane layout, skill palette, and recommended tools. Your
        workspace configures itself based on the profile you pick — you can switch or fork it later.
      </p>
      {profiles.length === 0 ? (
        <p className="zl-onb-notice">
          No role profiles are installed yet. Your admin can install a pack from
          <code> /packs/install</code> to get a pre-configured set of roles, or you can continue and
          customize your workspace manually.
        </p>
      ) : (
        <div className="zl-onb-grid">
          {profiles.map((p) => (
            <Card
              key={p.id}
              className={profileId === p.id ? "zl-onb-chosen" : ""}
              onClick={() => set({ profileId: p.id })}
            >
              <div className="zl-onb-name">
                {p.name}
                {(p.is_default === 1 || p.is_default === true) && (
                  <span className="zl-onb-tag">Default</span>
                )}
              </div>
              <div className="zl-onb-muted zl-onb-clamp">{p.description}</div>
              <div className="zl-onb-stats">
                <span>{listLength(p.skill_palette)} skills</span>
                <span>{listLength(p.tool_types)} tools</span>
                {p.pack_slug && <span>pack: {p.pack_slug}</span>}
              </div>
            </Card>
          ))}
        </div>
      )}
    </>
  );
}

function PicksStep() {
  const { starters, picked } = useOnboarding();
  return (
    <>
      <h2>Pick starter skills</h2>
      <p>Skills are reusable prompt templates. You can add more or author your own later.</p>
      {starters.length === 0 ? (
        <p className="zl-onb-notice">
          No starter skills available yet — you can author your own after onboarding.
        </p>
      ) : (
        <div className="zl-onb-grid">
          {starters.map((s) => (
            <Card
              key={s.id}
              className={picked.includes(s.id) ? "zl-onb-chosen" : ""}
              onClick={() => togglePick(s.id)}
            >
              <div className="zl-onb-name">{s.name}</div>
              <div className="zl-onb-muted">{s.description}</div>
            </Card>
          ))}
        </div>
      )}
    </>
  );
}

function ChosenConnector({ connector }: { connector: Record<string, unknown> }) {
  const { credentials, connected, busy } = useOnboarding();
  const fields = credentialFields(connector);
  return (
    <div className="zl-onb-connector">
      <div className="zl-onb-name">
        {String(connector.name ?? "")}{" "}
        <button
          type="button"
          className="zl-onb-link"
          onClick={() => set({ connector: null, credentials: {}, connected: "" })}
        >
          Change
        </button>
      </div>
      <div className="zl-onb-muted">{String(connector.description ?? "")}</div>
      {fields.length === 0 && <p>No credentials needed for this connector.</p>}
      {fields.map((f) => (
        <label key={f.name} className="zl-onb-field">
          {f.label}
          {f.hint && ` — ${f.hint}`}
          <input
            type={f.type === "password" ? "password" : "text"}
            placeholder={f.placeholder}
            value={credentials[f.name] ?? ""}
            onChange={(e) => set({ credentials: { ...credentials, [f.name]: e.target.value } })}
          />
        </label>
      ))}
      {connected && (
        <p className="zl-onb-success">
          Connected {connected}. You can now talk to it from chat and assistants.
        </p>
      )}
      <button
        type="button"
        className="zl-btn zl-btn-secondary zl-btn-sm"
        disabled={busy}
        onClick={() => void connectChosen()}
      >
        {busy ? "Connecting…" : "Connect"}
      </button>
    </div>
  );
}

function ConnectorStep() {
  const { connectors, connector } = useOnboarding();
  return (
    <>
      <h2>Connect a tool</h2>
      <p>Zenlark talks to your tools via MCP. Pick one to start — we&apos;ll handle the wiring.</p>
      {connector ? (
        <ChosenConnector connector={connector} />
      ) : (
        <div className="zl-onb-grid zl-onb-grid-3">
          {connectors.map((c, i) => (
            <Card key={String(c.slug ?? i)} onClick={() => set({ connector: c })}>
              <div className="zl-onb-name">{String(c.name ?? "")}</div>
              <div className="zl-onb-muted">{String(c.category ?? "")}</div>
            </Card>
          ))}
        </div>
      )}
    </>
  );
}

function AssistantStep() {
  const { assistantName, systemPrompt } = useOnboarding();
  return (
    <>
      <h2>Create your first assistant</h2>
      <p>
        An assistant has a persistent prompt and can be triggered manually, by incoming email, or
        via webhook.
      </p>
      <label className="zl-onb-field">
        Name
        <input value={assistantName} onChange={(e) => set({ assistantName: e.target.value })} />
      </label>
      <label className="zl-onb-field">
        System prompt
        <textarea
          rows={4}
          value={systemPrompt}
          onChange={(e) => set({ systemPrompt: e.target.value })}
        />
      </label>
    </>
  );
}

function Done({ onDone }: { onDone(): void }) {
  return (
    <>
      <h2>All set.</h2>
      <p>
        Your workspace is ready. Open the Vuzuze to add more tools, or click Chat to get started.
      </p>
      <button type="button" className="zl-btn zl-btn-primary zl-btn-md" onClick={onDone}>
        Start using Zenlark
      </button>
    </>
  );
}

export function StepContent({ onDone }: { onDone(): void }) {
  switch (useOnboarding((s) => s.step)) {
    case "welcome":
      return <Welcome />;
    case "pack":
      return <PackStep />;
    case "role":
      return <RoleStep />;
    case "picks":
      return <PicksStep />;
    case "connector":
      return <ConnectorStep />;
    case "assistant":
      return <AssistantStep />;
    case "done":
      return <Done onDone={onDone} />;
  }
}
