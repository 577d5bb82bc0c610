export interface ToggleProps {
  checked: boolean;
  onChange(checked: boolean): void;
  /** The accessible name; shown beside the switch unless `hideLabel`. */
  label: string;
  hideLabel?: boolean;
  size?: "sm" | "md";
  disabled?: boolean;
}

export function Toggle({
  checked,
  onChange,
  label,
  hideLabel,
  size = "md",
  disabled,
}: ToggleProps) {
  return (
    <label className={`zl-toggle zl-toggle-${size}${disabled ? " zl-toggle-disabled" : ""}`}>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={hideLabel ? label : undefined}
        disabled={disabled}
        className="zl-toggle-track"
        onClick={() => onChange(!checked)}
      >
        <span className="zl-toggle-thumb" />
      </button>
      {!hideLabel && <span className="zl-toggle-label">{label}</span>}
    </label>
  );
}
