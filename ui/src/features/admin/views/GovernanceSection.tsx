import { useState } from "react";
import { Button, Card, Input, Toggle } from "../../../components";
import type { useAdmin } from "./use-admin";

export const READ_ONLY_NOTE =
  "Only an administrator can change governance settings. You can see them but not change them.";

function capText(value: unknown): string {
  return typeof value === "number" ? String(value) : "";
}

export function GovernanceSection({ admin }: { admin: ReturnType<typeof useAdmin> }) {
  const { tenant, rules, readOnly, saving, error, toggleRule, saveBudget } = admin;
  // Taken when the section is entered; a tenant record arriving later does not change it.
  const [budget, setBudget] = useState(() => capText(tenant?.budget_monthly_usd));

  function leaveBudget() {
    if (budget.trim() === "") return;
    const cap = Number(budget);
    if (!Number.isFinite(cap) || cap < 0) return;
    void saveBudget(cap);
  }

  return (
    <>
      <p className="zl-admin-lead">
        Governance rules are enforced at the gateway for every request and response. Changes save to
        the API and apply immediately across the tenant.
        {saving && <span className="zl-admin-saving"> Saving…</span>}
        {error && <span className="zl-admin-error"> {error}</span>}
      </p>
      {readOnly && <p className="zl-page-line">{READ_ONLY_NOTE}</p>}
      {rules.map((rule) => (
        <Card key={rule.id} className="zl-admin-rule">
          <div>
            <strong>{rule.name}</strong>
            <p>{rule.desc}</p>
          </div>
          <Toggle
            checked={rule.enabled}
            label={rule.name}
            hideLabel
            disabled={readOnly}
            onChange={() => void toggleRule(rule.id)}
          />
        </Card>
      ))}
      <Card>
        <h3>Monthly budget cap</h3>
        <p>
          When the tenant's monthly spend meets or exceeds this cap, the gateway blocks inference
          with a 402 Budget Exceeded. Leave blank to disable.
        </p>
        <Input
          label="USD / month"
          type="number"
          min={0}
          step={0.01}
          value={budget}
          disabled={readOnly}
          onChange={(e) => setBudget(e.target.value)}
          onBlur={leaveBudget}
        />
        {tenant && (
          <p>
            Used this month: <strong>${(Number(tenant.budget_used_usd) || 0).toFixed(4)}</strong>
          </p>
        )}
        {tenant && typeof tenant.budget_monthly_usd === "number" && (
          <Button
            variant="outline"
            size="sm"
            disabled={readOnly}
            onClick={() => {
              setBudget("");
              void saveBudget(null);
            }}
          >
            Remove cap
          </Button>
        )}
      </Card>
    </>
  );
}
