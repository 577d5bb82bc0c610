import { useState } from "react";
import { PageHeader } from "../../../components";
import { AuditSection } from "./AuditSection";
import { GatewaySection } from "./GatewaySection";
import { GovernanceSection } from "./GovernanceSection";
import { UsageSection } from "./UsageSection";
import { useAdmin } from "./use-admin";
import "./admin.css";

const SECTIONS = ["gateway", "usage", "governance", "audit"] as const;
type Section = (typeof SECTIONS)[number];

export function AdminView() {
  const [section, setSection] = useState<Section>("gateway");
  const admin = useAdmin();
  return (
    <div className="zl-page">
      <PageHeader
        title="Gateway Admin"
        line="Configure AI providers, track usage, and enforce governance"
      />
      <nav className="zl-admin-sections">
        {SECTIONS.map((name) => (
          <button
            key={name}
            type="button"
            className={
              name === section ? "zl-admin-section zl-admin-section-active" : "zl-admin-section"
            }
            aria-pressed={name === section}
            onClick={() => setSection(name)}
          >
            {name.charAt(0).toUpperCase() + name.slice(1)}
          </button>
        ))}
      </nav>
      <div className="zl-admin-body">
        {section === "gateway" && <GatewaySection />}
        {section === "usage" && <UsageSection />}
        {section === "governance" && <GovernanceSection admin={admin} />}
        {section === "audit" && <AuditSection readOnly={admin.readOnly} />}
      </div>
    </div>
  );
}
