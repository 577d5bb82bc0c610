import { cleanup, render, screen, within } from "@testing-library/react";
import type { ServerResponse } from "node:http";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { setGatewayConnection } from "../../../platform/gateway/client";
import { json, startTestServer, type TestServer } from "../../../platform/testing/http-server";
import { WorkspaceIdentityCard } from "./WorkspaceIdentityCard";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());

const tenant = {
  slug: "acme",
  plan: "team",
  custom_domain: null,
  custom_subdomain: "acme",
  custom_domain_verified: 0,
  saml_enabled: 1,
  oidc_enabled: 1,
  oidc_issuer: "https://id.example",
  stripe_subscription_id: null,
  onboarded_at: null,
};

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  server.requests.length = 0;
  server.handle((_req, res) => json(res, 200, { data: tenant }));
  setGatewayConnection({ baseUrl: server.url, apiKey: "k1" });
});
afterEach(cleanup);

const row = (label: string) => screen.getByText(label).closest(".zl-row") as HTMLElement;

test("workspace identity rows from the current tenant; SAML wins over OIDC", async () => {
  render(<WorkspaceIdentityCard />);
  expect(await screen.findByText("Workspace identity")).toBeTruthy();
  expect(server.requests[0]).toMatchObject({ method: "GET", url: "/tenants/current" });
  expect(within(row("Tenant slug")).getByText("acme")).toBeTruthy();
  expect(within(row("Plan")).getByText("team")).toBeTruthy();
  expect(within(row("Primary URL")).getByText("https://acme.zenlark.app")).toBeTruthy();
  expect(within(row("SSO")).getByText("SAML")).toBeTruthy();
  expect(within(row("Subscription")).getByText("none")).toBeTruthy();
  expect(within(row("Onboarded")).getByText("in progress")).toBeTruthy();
  expect(screen.queryByText("Custom domain status")).toBeNull();
});

test.each([
  [{ custom_domain: "ai.acme.com", custom_domain_verified: 1 }, "Custom domain status", "verified"],
  [{ custom_domain: "ai.acme.com" }, "Custom domain status", "pending DNS"],
  [{ custom_domain: "ai.acme.com" }, "Primary URL", "https://ai.acme.com"],
  [{ custom_subdomain: null }, "Primary URL", "https://app.zenlark.dev"],
  [{ saml_enabled: 0 }, "SSO", "OIDC · https://id.example"],
  [{ saml_enabled: 0, oidc_issuer: null }, "SSO", "OIDC · configured"],
  [{ saml_enabled: 0, oidc_enabled: 0 }, "SSO", "not configured"],
  [{ stripe_subscription_id: "sub_1" }, "Subscription", "active"],
])("tenant %o shows %s as %s", async (changes, label, text) => {
  server.handle((_req, res) => json(res, 200, { data: { ...tenant, ...changes } }));
  render(<WorkspaceIdentityCard />);
  await screen.findByText("Workspace identity");
  expect(within(row(label)).getByText(text)).toBeTruthy();
});

test.each([
  [
    "a failing request",
    (res: ServerResponse) => {
      res.writeHead(500);
      res.end("down");
    },
  ],
  [
    "a record whose slug is not text",
    (res: ServerResponse) => json(res, 200, { data: { ...tenant, slug: { unexpected: true } } }),
  ],
])("%s leaves the card out and shows no error", async (_name, reply) => {
  server.handle((_req, res) => reply(res));
  render(<WorkspaceIdentityCard />);
  await new Promise((resolve) => setTimeout(resolve, 100));
  expect(server.requests).toHaveLength(1);
  expect(document.body.textContent).toBe("");
});
