import { Search, X } from "lucide-react";
import type { InputHTMLAttributes } from "react";

export interface SearchInputProps
  extends Omit<InputHTMLAttributes<HTMLInputElement>, "onChange" | "value"> {
  value: string;
  onChange(value: string): void;
  /** Shows a clear button while there is text. */
  onClear?: () => void;
  /** Accessible name; defaults to the placeholder. */
  label?: string;
}

export function SearchInput({
  value,
  onChange,
  onClear,
  label,
  placeholder = "Search...",
  className,
  ...rest
}: SearchInputProps) {
  return (
    <div className={`zl-search${className ? ` ${className}` : ""}`}>
      <Search className="zl-search-mark" size={13} aria-hidden="true" />
      <input
        type="search"
        className="zl-search-input"
        aria-label={label ?? placeholder}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        {...rest}
      />
      {onClear && value && (
        <button
          type="button"
          className="zl-search-clear"
          aria-label="Clear search"
          onClick={onClear}
        >
          <X size={12} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
