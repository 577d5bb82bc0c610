import { useEffect, useState } from "react";

/** A short notice ("Saved"): `flash()` shows it, and it hides itself after `ms`. */
export function useFlash(ms: number): [shown: boolean, flash: () => void] {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!shown) return;
    const timer = setTimeout(() => setShown(false), ms);
    return () => clearTimeout(timer);
  }, [shown, ms]);
  return [shown, () => setShown(true)];
}
