import { useId, type SelectHTMLAttributes } from "react";

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface SelectProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, "children"> {
  label?: string;
  options: SelectOption[];
  /** A disabled first entry shown while nothing is chosen. */
  placeholder?: string;
}

export function Select({ label, options, placeholder, id, className, ...rest }: SelectProps) {
  const generated = useId();
  const selectId = id ?? generated;
  return (
    <div className={`zl-field${className ? ` ${className}` : ""}`}>
      {label && (
        <label className="zl-label" htmlFor={selectId}>
          {label}
        </label>
      )}
      <select id={selectId} className="zl-input zl-select" {...rest}>
        {placeholder !== undefined && (
          <option value="" disabled>
            {placeholder}
          </option>
        )}
        {options.map((o) => (
          <option key={o.value} value={o.value} disabled={o.disabled}>
            {o.label}
          </option>
        ))}
      </select>
    </div>
  );
}
