import type { ContextArea, ContextTexts } from "./use-context-layer";

interface Props<K extends string> {
  areas: readonly ContextArea<K>[];
  texts: ContextTexts<K>;
  onChange(key: K, text: string): void;
  className: string;
}

/** One labelled Markdown text box per area of a context layer, each with its hint. */
export function ContextAreas<K extends string>({ areas, texts, onChange, className }: Props<K>) {
  return (
    <>
      {areas.map((area) => (
        <label key={area.key} className={className}>
          <span className="zl-label">{area.label}</span>
          <span className="zl-field-hint">{area.hint}</span>
          <textarea
            className="zl-input zl-mono"
            rows={area.rows}
            value={texts[area.key]}
            onChange={(e) => onChange(area.key, e.target.value)}
          />
        </label>
      ))}
    </>
  );
}
