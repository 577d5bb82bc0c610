// Where the API key and connection secrets are kept this run.
import { Card } from "../../components";
import { useStorageStatus, type SecretsLocation } from "../../platform/settings/storage-status";

const WHERE: Record<SecretsLocation, string> = {
  keyring: "In the system keyring. They are kept when Zenlark closes.",
  memory:
    "In memory only: the system keyring is not available, so they are gone when Zenlark closes.",
  session: "In this browser tab only. They are gone when the tab closes.",
  unknown: "Checking…",
};

export function SecretsCard() {
  const location = useStorageStatus((s) => s.secretsLocation);
  return (
    <Card>
      <h2 className="zl-card-title">Secrets</h2>
      <p className="zl-muted" data-secrets-location={location}>
        {WHERE[location]}
      </p>
    </Card>
  );
}
