import type { ReactNode } from "react";

export interface EmptyStateProps {
  icon?: ReactNode;
  title: string;
  description?: string;
  action?: ReactNode;
}

export function EmptyState({ icon, title, description, action }: EmptyStateProps) {
  return (
    <div className="zl-empty">
      {icon && (
        <div className="zl-empty-mark" aria-hidden="true">
          {icon}
        </div>
      )}
      <h3 className="zl-empty-title">{title}</h3>
      {description && <p className="zl-empty-text">{description}</p>}
      {action && <div className="zl-empty-action">{action}</div>}
    </div>
  );
}
