import { useState, type DragEvent } from "react";
import { Button, Card, downloadText, useAction } from "../../../components";
import { packs, type InstallReply } from "../api";
import { resultLines } from "../install-result";
import { parsePackText, previewOf, type Pack } from "../pack-text";
import "./packs.css";

const PLACEHOLDER = `{
  "spec": "zenlark-pack/v1",
  "slug": "marketing-agency",
  "entity": { "slug": "client", ... },
  ...
}`;

function PackPreviewCard({ pack }: { pack: Pack }) {
  const preview = previewOf(pack);
  const counters: [string, number][] = [
    ["Profiles", preview.counts.profiles],
    ["Skills", preview.counts.skills],
    ["Workflows", preview.counts.workflows],
    ["Automations", preview.counts.automations],
  ];
  return (
    <Card className="zl-packs-preview">
      <div className="zl-packs-preview-head">
        <div>
          <div className="zl-packs-caption">Preview</div>
          <div className="zl-packs-name">{preview.name}</div>
          <div className="zl-packs-mono">
            {preview.slug}.pack.json · v{preview.version}
          </div>
        </div>
        {preview.entity !== null && (
          <div className="zl-packs-entity">
            <div className="zl-packs-caption">Entity</div>
            <div>{preview.entity}</div>
          </div>
        )}
      </div>
      <div className="zl-packs-counters">
        {counters.map(([label, value]) => (
          <div key={label} className="zl-packs-counter">
            <div className="zl-packs-counter-value">{value}</div>
            <div className="zl-packs-caption">{label}</div>
          </div>
        ))}
      </div>
    </Card>
  );
}

function ResultCard({ reply }: { reply: InstallReply }) {
  return (
    <Card className="zl-packs-result">
      <div className="zl-packs-name">Installed {reply.packSlug}</div>
      {resultLines(reply).map((line) => (
        <div key={line}>{line}</div>
      ))}
    </Card>
  );
}

/** "Export as pack": the tenant's set-up as a file that installs on another tenant. */
function ExportButton() {
  const exporting = useAction();
  const save = () =>
    exporting.run(async () => {
      const pack = await packs.exportPack();
      downloadText(
        JSON.stringify(pack, null, 2),
        `${String(pack.slug)}.pack.json`,
        "application/json",
      );
    });
  return (
    <div className="zl-packs-actions">
      <Button variant="outline" loading={exporting.busy} onClick={() => void save()}>
        Export as pack
      </Button>
      {exporting.error && <span className="zl-packs-error">{exporting.error}</span>}
    </div>
  );
}

/** Drop or paste a pack, see what it holds, install it on the Gateway. */
export function PacksView() {
  const [text, setText] = useState("");
  const [dragging, setDragging] = useState(false);
  const [result, setResult] = useState<InstallReply | null>(null);
  const install = useAction();
  const { pack, error } = parsePackText(text);

  const drop = async (e: DragEvent) => {
    e.preventDefault();
    setDragging(false);
    const file = e.dataTransfer.files[0];
    if (file) setText(await file.text());
  };
  const installPack = () =>
    pack &&
    install.run(async () => {
      setResult(null);
      setResult(await packs.install(pack));
    });

  return (
    <div className="zl-packs">
      <h2>Install a pack</h2>
      <p className="zl-packs-lead">
        A <code className="zl-packs-mono">.pack.json</code> carries a business shape — entity type,
        role profiles, skills, workflows, automations. Drop one here or paste the JSON.
      </p>
      <Card
        className={`zl-packs-drop${dragging ? " zl-packs-drop-over" : ""}`}
        onDragOver={(e) => {
          e.preventDefault();
          setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={(e) => void drop(e)}
      >
        {dragging ? "Drop to load" : "Drag a .pack.json onto this card"}
      </Card>
      <p className="zl-packs-hint">or paste below and we&apos;ll parse it live.</p>
      <label className="zl-packs-label">
        Pack JSON
        <textarea
          className="zl-packs-text"
          rows={12}
          value={text}
          placeholder={PLACEHOLDER}
          onChange={(e) => setText(e.target.value)}
        />
      </label>
      {error && <div className="zl-packs-error">JSON error: {error}</div>}
      {pack && <PackPreviewCard pack={pack} />}
      <div className="zl-packs-actions">
        <Button disabled={!pack || install.busy} onClick={() => void installPack()}>
          {install.busy ? "Installing…" : "Install pack"}
        </Button>
        {install.error && <span className="zl-packs-error">{install.error}</span>}
      </div>
      {result && <ResultCard reply={result} />}
      <ExportButton />
    </div>
  );
}
