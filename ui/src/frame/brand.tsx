import { Zap } from "lucide-react";

/** The product mark: a bolt on an accent square. */
export function ProductMark({ size = 20, className }: { size?: number; className?: string }) {
  return (
    <span
      className={`zl-mark${className ? ` ${className}` : ""}`}
      style={{ width: size, height: size }}
      aria-hidden="true"
    >
      <Zap size={Math.round(size * 0.6)} fill="currentColor" strokeWidth={1.5} />
    </span>
  );
}
