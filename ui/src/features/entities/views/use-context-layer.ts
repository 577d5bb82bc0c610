import { useEffect, useState } from "react";
import { useAction, useFlash } from "../../../components";
import { errorText } from "../../../platform/error-text";
import type { Layer } from "../api";

export interface ContextArea<K extends string> {
  key: K;
  label: string;
  rows: number;
  hint: string;
}

export type ContextTexts<K extends string> = Record<K, string>;

const SAVED_MS = 1500;
const text = (v: unknown) => (typeof v === "string" ? v : "");

/**
 * A context layer's texts under edit: loaded again whenever `load` changes (a
 * failed load leaves them empty with its reason in `error`), sent by `save`.
 */
export function useContextLayer<K extends string>(
  areas: readonly ContextArea<K>[],
  load: () => Promise<Layer>,
  put: (texts: ContextTexts<K>) => Promise<unknown>,
) {
  const [texts, setTexts] = useState(() => textsOf(areas, null));
  const [updatedAt, setUpdatedAt] = useState("");
  // The load whose answer is on screen: another `load` means loading again.
  const [settled, setSettled] = useState<typeof load | null>(null);
  const { busy: saving, error, setError, run } = useAction();
  const [saved, flashSaved] = useFlash(SAVED_MS);

  useEffect(() => {
    let live = true;
    load()
      .then(
        (layer) => {
          if (!live) return;
          setTexts(textsOf(areas, layer));
          setUpdatedAt(text(layer?.updated_at));
        },
        (err: unknown) => {
          if (!live) return;
          setTexts(textsOf(areas, null));
          setError(errorText(err));
        },
      )
      .finally(() => live && setSettled(() => load));
    return () => {
      live = false;
    };
  }, [areas, load, setError]);

  const setText = (key: K, value: string) => setTexts((all) => ({ ...all, [key]: value }));
  const save = () =>
    run(async () => {
      await put(texts);
      flashSaved();
    });

  return { texts, setText, updatedAt, loading: settled !== load, saving, saved, error, save };
}

function textsOf<K extends string>(areas: readonly ContextArea<K>[], layer: Layer) {
  return Object.fromEntries(areas.map((a) => [a.key, text(layer?.[a.key])])) as ContextTexts<K>;
}
