import { Button, Card, localDateTime } from "../../../components";
import { context as contextApi } from "../../entities";
import { ContextAreas, useContextLayer, type ContextTexts } from "../../entities/views";
import "./knowledge.css";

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

type Texts = ContextTexts<(typeof AREAS)[number]["key"]>;

const load = () => contextApi.institutional();
const put = (texts: Texts) =>
  contextApi.putInstitutional({
    identity: texts.identity,
    voice: texts.voice,
    standards: texts.standards,
    sops: texts.sops,
    caseStudies: texts.case_studies,
  });

/** The Settings card of the tenant's institutional context layer. */
export function InstitutionalContextCard() {
  const layer = useContextLayer(AREAS, load, put);

  if (layer.loading)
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
        <ContextAreas
          areas={AREAS}
          texts={layer.texts}
          onChange={layer.setText}
          className="zl-knowledge-area"
        />
      </div>
      <div className="zl-knowledge-row">
        <Button onClick={() => void layer.save()} disabled={layer.saving}>
          {layer.saving ? "Saving…" : "Save"}
        </Button>
        {layer.saved && <span className="zl-knowledge-saved">Saved</span>}
        {layer.error && <span className="zl-knowledge-error">{layer.error}</span>}
        {layer.updatedAt && (
          <span className="zl-knowledge-updated zl-muted zl-small">
            Last updated {localDateTime(layer.updatedAt)}
          </span>
        )}
      </div>
    </Card>
  );
}
