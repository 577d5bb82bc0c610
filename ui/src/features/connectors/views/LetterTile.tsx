/** A connector's letter on a square of its colour. */
export function LetterTile({
  letter,
  color,
  size = "md",
}: {
  letter: string;
  color: string;
  size?: "sm" | "md" | "lg";
}) {
  return (
    <span
      className={`zl-conn-tile zl-conn-tile-${size}`}
      style={{ background: color }}
      aria-hidden="true"
    >
      {letter}
    </span>
  );
}
