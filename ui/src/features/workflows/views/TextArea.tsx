/** A labelled text area with an optional hint below, drawn like the other fields. */
export function TextArea({
  label,
  rows,
  value,
  onChange,
  placeholder,
  hint,
  mono = false,
}: {
  label?: string;
  rows: number;
  value: string;
  onChange(value: string): void;
  placeholder?: string;
  hint?: string;
  mono?: boolean;
}) {
  return (
    <label className="zl-field">
      {label && <span className="zl-label">{label}</span>}
      <textarea
        className={mono ? "zl-input zl-wf-text zl-wf-mono" : "zl-input zl-wf-text"}
        rows={rows}
        value={value}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
      />
      {hint && <span className="zl-field-hint">{hint}</span>}
    </label>
  );
}
