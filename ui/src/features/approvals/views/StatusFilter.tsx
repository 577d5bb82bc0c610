import { STATUSES } from "../rules";

export function StatusFilter({
  status,
  onChange,
}: {
  status: string;
  onChange(status: string): void;
}) {
  return (
    <div className="zl-qa-filter" role="group" aria-label="Status">
      {STATUSES.map((name) => (
        <button
          key={name}
          type="button"
          className={name === status ? "zl-qa-filter-active" : undefined}
          aria-pressed={name === status}
          onClick={() => onChange(name)}
        >
          {name}
        </button>
      ))}
    </div>
  );
}
