import { useEffect, useState } from "react";
import { Button, Card, localDateTime, useFlash } from "../../../components";
import { errorText } from "../../../platform/error-text";
import { context as contextApi } from "../../entities";

const AREAS = [
  {
    key: "identity",
    label: "Identity",
    rows: 3,
    hint: "Who the tenant is. Specialization, size, focus.",
  },
  {
    key: "voice",
    label: "Voice",
    rows: 3,
    hint: "Client-facing tone, formatting preferences, what to lead with.",
  },
  {
    key: "standards",
    label: "Standards",
    rows: 3,
    hint: "Delivery standards — turnaround, review cycles, minimum retainer.",
  },
  {
    key: "sops",
    label: "SOPs",
    rows: 4,
    hint: "Links to or inline summaries of standard operating procedures.",
  },
  {
    key: "case_studies",
    label: "Case studies",
    rows: 4,
    hint: "Notable wins agents can cite in proposals and follow-ups.",
  },
] as const;

type Texts = Record<(typeof AREAS)[number]["key"], string>;
const EMPTY: Texts = { identity: "", voice: "", standards: "", sops: "", case_studies: "" };
const text = (v: unknown) => (typeof v === "string" ? v : "");

/** The Settings card of the tenant's institutional context layer. */
export function InstitutionalContextCard() {
  const [texts, setTexts] = useState<Texts>(EMPTY);
  const [updatedAt, setUpdatedAt] = useState("");
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [saved, flashSaved] = useFlash(1500);

  useEffect(() => {
    let live = true;
    contextApi
      .institutional()
      .then(
        (layer) => {
          if (!live) return;
          setTexts(Object.fromEntries(AREAS.map((a) => [a.key, text(layer?.[a.key])])) as Texts);
          setUpdatedAt(text(layer?.updated_at));
        },
        (err: unknown) => live && setError(errorText(err)),
      )
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, []);

  const save = async () => {
    setSaving(true);
    setError("");
    try {
      await contextApi.putInstitutional({
        identity: texts.identity,
        voice: texts.voice,
        standards: texts.standards,
        sops: texts.sops,
        caseStudies: texts.case_studies,
      });
      flashSaved();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setSaving(false);
    }
  };

  if (loading)
    return (
      <Card>
        <p className="zl-muted">Loading…</p>
      </Card>
    );
  return (
    <Card>
      <div className="zl-card-head">
        <h2 className="zl-card-title">Institutional context</h2>
        <p className="zl-muted zl-small">
          Loaded into every agent session automatically. Packs seed these on install; edits you make
          here aren&apos;t overwritten by re-installs.
        </p>
      </div>
      <div className="zl-knowledge-areas">
        {AREAS.map((area) => (
          <label key={area.key} className="zl-knowledge-area">
            <span className="zl-label">{area.label}</span>
            <span className="zl-field-hint">{area.hint}</span>
            <textarea
              className="zl-input zl-mono"
              rows={area.rows}
              value={texts[area.key]}
              onChange={(e) => setTexts((all) => ({ ...all, [area.key]: e.target.value }))}
            />
          </label>
        ))}
      </div>
      <div className="zl-knowledge-row">
        <Button onClick={() => void save()} disabled={saving}>
          {saving ? "Saving…" : "Save"}
        </Button>
        {saved && <span className="zl-knowledge-saved">Saved</span>}
        {error && <span className="zl-knowledge-error">{error}</span>}
        {updatedAt && (
          <span className="zl-knowledge-updated zl-muted zl-small">
            Last updated {localDateTime(updatedAt)}
          </span>
        )}
      </div>
    </Card>
  );
}
