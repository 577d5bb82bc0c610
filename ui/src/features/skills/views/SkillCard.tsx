import { Pencil, Trash2 } from "lucide-react";
import { Badge, Button, Card, SyncMark } from "../../../components";
import type { SyncState } from "../../../records/sync-state";
import type { Skill } from "../records";

export interface SkillCardProps {
  skill: Skill;
  sync: SyncState | undefined;
  onEdit(): void;
  onDelete(): void;
  onUse(): void;
  onRetry(): void;
}

export function SkillCard({ skill, sync, onEdit, onDelete, onUse, onRetry }: SkillCardProps) {
  return (
    <Card className="zl-skill-card" aria-label={skill.name} role="article">
      <div className="zl-skill-card-head">
        <span className="zl-skill-avatar" aria-hidden="true">
          {skill.name.charAt(0)}
        </span>
        <h3 className="zl-skill-name">{skill.name}</h3>
        <Badge>{skill.tier}</Badge>
      </div>
      <p className="zl-skill-desc">{skill.description}</p>
      <SyncMark sync={sync} onRetry={onRetry} />
      <div className="zl-skill-card-foot">
        {skill.category && <Badge variant="accent">{skill.category}</Badge>}
        <span className="zl-skill-controls">
          <button type="button" className="zl-icon-btn" aria-label="Edit" onClick={onEdit}>
            <Pencil size={14} aria-hidden="true" />
          </button>
          <button type="button" className="zl-icon-btn" aria-label="Delete" onClick={onDelete}>
            <Trash2 size={14} aria-hidden="true" />
          </button>
          <Button size="sm" variant="ghost" onClick={onUse}>
            Use →
          </Button>
        </span>
      </div>
    </Card>
  );
}
