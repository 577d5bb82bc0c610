import type { ReactNode } from "react";

export interface PageHeaderProps {
  title: ReactNode;
  /** A secondary line under the title. */
  line?: ReactNode;
  /** Badges or marks shown beside the title. */
  marks?: ReactNode;
  /** The view's actions, placed at the right of the header. */
  children?: ReactNode;
}

/** The head of a feature view (`.zl-page`): title, optional line, actions at the right. */
export function PageHeader({ title, line, marks, children }: PageHeaderProps) {
  return (
    <header className="zl-page-header">
      <div>
        {marks ? (
          <div className="zl-page-heading">
            <h2 className="zl-page-title">{title}</h2>
            {marks}
          </div>
        ) : (
          <h2 className="zl-page-title">{title}</h2>
        )}
        {line && <p className="zl-page-line">{line}</p>}
      </div>
      {children}
    </header>
  );
}
