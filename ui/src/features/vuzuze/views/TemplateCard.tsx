import { Badge, Button, Card } from "../../../components";
import type { SkillTemplate } from "../skill-templates";

export function TemplateCard({
  template,
  added,
  onAdd,
}: {
  template: SkillTemplate;
  added: boolean;
  onAdd(): void;
}) {
  return (
    <Card className="zl-vz-card" role="article" aria-label={template.name}>
      <div className="zl-vz-card-head">
        <h3>{template.name}</h3>
        <Badge variant="accent">{template.category}</Badge>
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
      <p className="zl-vz-desc">{template.desc}</p>
    </Card>
  );
}
