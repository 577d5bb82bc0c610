import { useState } from "react";
import { Card, Input, Select } from "../../../components";
import { useChatStore } from "../../chat";
import { PROVIDERS } from "../providers";

// The deployment's Gateway address (the host names it), not the one the user
// set in Settings: features read no frame code, so the fallback is repeated.
function deploymentGatewayUrl(): string {
  return window.__ZENLARK_DEFAULTS__?.gatewayUrl ?? "http://127.0.0.1:8787";
}

export function GatewaySection() {
  const [providerId, setProviderId] = useState("ollama");
  const currentModel = useChatStore((s) => s.currentModel);
  const setModel = useChatStore((s) => s.setModel);
  const provider = PROVIDERS.find((p) => p.id === providerId) ?? PROVIDERS[0];
  return (
    <>
      <Card>
        <h3>AI Provider</h3>
        <Select
          label="Provider"
          value={provider.id}
          options={PROVIDERS.map((p) => ({ value: p.id, label: p.name }))}
          onChange={(e) => setProviderId(e.target.value)}
        />
        <p className="zl-page-line">Default Model</p>
        <div className="zl-admin-models">
          {provider.models.map((model) => (
            <button
              key={model}
              type="button"
              className={
                model === currentModel ? "zl-admin-model zl-admin-model-active" : "zl-admin-model"
              }
              onClick={() => setModel(model)}
            >
              {model}
            </button>
          ))}
        </div>
      </Card>
      <Card>
        <h3>Gateway Endpoint</h3>
        <Input
          label="URL"
          disabled
          value={`${deploymentGatewayUrl()}/v1/chat/completions`}
          hint="All inference routes through this endpoint"
          readOnly
        />
      </Card>
    </>
  );
}
