import { Badge, Button, Card } from "../../../components";
import type { CatalogueEntry } from "../../connectors";

function keysNote(entry: CatalogueEntry): string | null {
  const vars = entry.envVars ?? [];
  if (vars.length === 0) return null;
  const required = vars.filter((v) => v.required).length;
  return `${required} ${required === 1 ? "key" : "keys"} required`;
}

export function ServerCard({
  entry,
  added,
  onAdd,
}: {
  entry: CatalogueEntry;
  added: boolean;
  onAdd(): void;
}) {
  const keys = keysNote(entry);
  return (
    <Card className="zl-vz-card" role="article" aria-label={entry.name}>
      <div className="zl-vz-card-head">
        <h3>{entry.name}</h3>
        <Badge variant="accent">{entry.category}</Badge>
        {keys && <span className="zl-vz-keys">{keys}</span>}
        <span className="zl-vz-add">
          {added ? (
            <Badge variant="success">Added</Badge>
          ) : (
            <Button size="sm" onClick={onAdd}>
              Add
            </Button>
          )}
        </span>
      </div>
      <p className="zl-vz-desc">{entry.desc}</p>
      <code className="zl-vz-command">{entry.url}</code>
    </Card>
  );
}
