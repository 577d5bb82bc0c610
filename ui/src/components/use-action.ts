import { useState } from "react";
import { errorText } from "../platform/error-text";

/**
 * A form's request state: `run` marks it busy while the action runs and keeps
 * the text of what it threw in `error` (cleared when the next run starts).
 */
export function useAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const run = async (action: () => Promise<unknown>) => {
    setBusy(true);
    setError("");
    try {
      await action();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}
