import { useEffect, useState } from "react";
import { Button, Card } from "../../../components";
import { relativeTime } from "../../../components/relative-time";
import { errorText } from "../../../platform/error-text";
import { keys, type ApiKey } from "../api";

// The caller's keys (an administrator's: every key of the tenant), each
// revocable; a revoked key stops working at once.
export function KeysCard({ readOnly }: { readOnly: boolean }) {
  const [list, setList] = useState<ApiKey[] | null>(null);
  const [error, setError] = useState("");
  useEffect(() => {
    keys
      .list()
      .then(setList)
      .catch((failure: unknown) => setError(errorText(failure)));
  }, []);

  async function revoke(id: string) {
    setError("");
    try {
      await keys.revoke(id);
      setList((current) => current?.filter((k) => k.id !== id) ?? null);
    } catch (failure) {
      setError(errorText(failure));
    }
  }

  return (
    <Card>
      <h3>Keys</h3>
      {readOnly && <p className="zl-page-line">You see and can revoke your own keys.</p>}
      {error && <p className="zl-admin-error">{error}</p>}
      {list === null ? (
        !error && <p>Loading…</p>
      ) : (
        <table className="zl-admin-table" aria-label="API keys">
          <thead>
            <tr>
              <th>Name</th>
              <th>Created</th>
              <th>Last used</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {list.map((key) => (
              <tr key={key.id}>
                <td>
                  <code>{key.prefix}…</code> {key.user_name ?? key.user_email}
                  {key.current && " (this key)"}
                </td>
                <td>{relativeTime(key.created_at)}</td>
                <td>{key.last_used_at ? relativeTime(key.last_used_at) : "Never"}</td>
                <td>
                  <Button variant="danger" size="sm" onClick={() => void revoke(key.id)}>
                    Revoke
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </Card>
  );
}
