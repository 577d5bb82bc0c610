import type { ReactNode } from "react";

export type BadgeVariant = "default" | "success" | "warning" | "danger" | "info" | "accent";

export function Badge({
  variant = "default",
  children,
  className,
}: {
  variant?: BadgeVariant;
  children: ReactNode;
  className?: string;
}) {
  return (
    <span className={`zl-badge zl-badge-${variant}${className ? ` ${className}` : ""}`}>
      {children}
    </span>
  );
}
