interface Props {
  label: string;
  value: number;
  onChange(value: number): void;
}

/** An entry's importance, 1 to 5, with its value shown beside the slider. */
export function ImportanceSlider({ label, value, onChange }: Props) {
  return (
    <label className="zl-memory-importance">
      {label}
      <input
        type="range"
        min={1}
        max={5}
        step={1}
        value={value}
        onChange={(e) => onChange(Number(e.target.value))}
      />
      {value}
    </label>
  );
}
