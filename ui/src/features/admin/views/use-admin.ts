// The Gateway Admin view's state: the tenant record (requested once on
// opening), the rule switches, the caller's role, and the saving flag and
// error the governance section shows.
import { useEffect, useState } from "react";
import { errorText } from "../../../platform/error-text";
import { tenant as tenantApi, type Tenant } from "../../workspace";
import { session } from "../api";
import {
  governanceUpdate,
  readLocalRules,
  syncRules,
  writeLocalRules,
  type GovernanceRule,
} from "../rules";

export function useAdmin() {
  const [tenant, setTenant] = useState<Tenant | null>(null);
  const [rules, setRules] = useState<GovernanceRule[]>(() => readLocalRules());
  const [role, setRole] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");

  useEffect(() => {
    let live = true;
    tenantApi
      .current()
      .then((record) => {
        if (!live) return;
        setTenant(record);
        setRules((current) => syncRules(current, record));
      })
      .catch((failure: unknown) => {
        console.warn("[admin] tenant config fetch failed, falling back to local:", failure);
      });
    session
      .current()
      .then((reply) => live && setRole(reply.user.role ?? null))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  async function toggleRule(id: string) {
    const next = rules.map((r) => (r.id === id ? { ...r, enabled: !r.enabled } : r));
    writeLocalRules(next);
    setRules(next);
    setError("");
    setSaving(true);
    try {
      setTenant(await tenantApi.update(governanceUpdate(next, tenant)));
    } catch (failure) {
      setError(errorText(failure) || "Save failed — changes kept locally.");
    } finally {
      setSaving(false);
    }
  }

  async function saveBudget(cap: number | null) {
    setSaving(true);
    setError("");
    try {
      setTenant(await tenantApi.update({ budget_monthly_usd: cap }));
    } catch (failure) {
      setError(errorText(failure) || "Save failed");
    } finally {
      setSaving(false);
    }
  }

  // Until the session says otherwise, controls stay usable: the Gateway
  // refuses what the caller may not do.
  const readOnly = role === "member";
  return { tenant, rules, role, readOnly, saving, error, toggleRule, saveBudget };
}
