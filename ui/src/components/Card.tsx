import type { HTMLAttributes, KeyboardEvent } from "react";

export interface CardProps extends HTMLAttributes<HTMLDivElement> {
  padding?: "none" | "sm" | "md" | "lg";
  hover?: boolean;
}

export function Card({ padding = "md", hover, onClick, className, children, ...rest }: CardProps) {
  const clickable = onClick !== undefined;
  const onKeyDown = clickable
    ? (e: KeyboardEvent<HTMLDivElement>) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          e.currentTarget.click();
        }
      }
    : undefined;
  return (
    <div
      className={`zl-card zl-card-pad-${padding}${hover || clickable ? " zl-card-hover" : ""}${
        clickable ? " zl-card-clickable" : ""
      }${className ? ` ${className}` : ""}`}
      role={clickable ? "button" : undefined}
      tabIndex={clickable ? 0 : undefined}
      onClick={onClick}
      onKeyDown={onKeyDown}
      {...rest}
    >
      {children}
    </div>
  );
}
