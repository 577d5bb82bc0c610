// Where settings and secrets are kept this run, and the storage problems the
// user must hear about. Each kind of problem is told once per run, however
// often it recurs: a full disk fails every write, not just the first.
import { create } from "zustand";

export type StorageProblemKind = "settings-load" | "settings-write" | "secrets-memory";

export interface StorageNotice {
  kind: StorageProblemKind;
  text: string;
}

/** "keyring": the system's secret service; "memory": this run only; "session": this browser tab. */
export type SecretsLocation = "keyring" | "memory" | "session" | "unknown";

export interface StorageStatusState {
  notices: StorageNotice[];
  told: StorageProblemKind[];
  secretsLocation: SecretsLocation;
  dismiss(kind: StorageProblemKind): void;
}

export const useStorageStatus = create<StorageStatusState>()((set) => ({
  notices: [],
  told: [],
  secretsLocation: "unknown",
  dismiss: (kind) => set((s) => ({ notices: s.notices.filter((n) => n.kind !== kind) })),
}));

export function reportStorageProblem(kind: StorageProblemKind, text: string): void {
  useStorageStatus.setState((s) =>
    s.told.includes(kind)
      ? s
      : { told: [...s.told, kind], notices: [...s.notices, { kind, text }] },
  );
}

export function setSecretsLocation(location: SecretsLocation): void {
  useStorageStatus.setState({ secretsLocation: location });
}
