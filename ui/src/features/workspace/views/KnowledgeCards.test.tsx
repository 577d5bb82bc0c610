import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from "vitest";
import { setGatewayConnection } from "../../../platform/gateway/client";
import { json, startTestServer, type TestServer } from "../../../platform/testing/http-server";
import { InstitutionalContextCard } from "./InstitutionalContextCard";
import { WorkspaceProfileCard } from "./WorkspaceProfileCard";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());

const profile = (id: string, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  slug: id,
  name,
  description: null,
  icon: null,
  skill_palette: '["a","b"]',
  tool_types: "not json",
  daily_open_routine: null,
  is_default: 0,
  pack_slug: null,
  source: "custom",
  ...extra,
});
const profiles = [
  profile("lead", "Account lead", { source: "pack", pack_slug: "agency" }),
  profile("analyst", "Analyst"),
];

beforeEach(() => {
  server.requests.length = 0;
  server.handle((req, res) => {
    if (req.url === "/workspace-profiles")
      return json(res, 200, { data: req.method === "GET" ? profiles : {} });
    if (req.url === "/workspace-profiles/me/current")
      return json(res, 200, { data: { profile: profiles[0] } });
    if (req.url === "/context/institutional")
      return json(res, 200, {
        data: req.method === "GET" ? { identity: "Agency", case_studies: "" } : {},
      });
    json(res, 200, { data: {} });
  });
  setGatewayConnection({ baseUrl: server.url, apiKey: "k1" });
});
afterEach(cleanup);

const sent = (method: string, url: string) =>
  JSON.parse(server.requests.find((r) => r.method === method && r.url === url)?.body ?? "null");

test("profile tiles count the parsed lists; the editor follows the profile it edits and sends trimmed slugs", async () => {
  const user = userEvent.setup();
  render(<WorkspaceProfileCard />);
  expect(await screen.findByText("pack: agency", { exact: false })).toBeTruthy();
  expect(screen.getAllByText("2 skills · 0 tools", { exact: false })).toHaveLength(2);

  await user.click(screen.getByRole("button", { name: "Edit Account lead" }));
  expect(screen.getByText('Edit "Account lead"')).toBeTruthy();
  // A pack's profile can be edited but not deleted.
  expect(screen.queryByRole("button", { name: "Delete" })).toBeNull();
  await user.click(screen.getByRole("button", { name: "Edit Analyst" }));
  expect((screen.getByLabelText("Profile name") as HTMLInputElement).value).toBe("Analyst");
  expect(screen.getByRole("button", { name: "Delete" })).toBeTruthy();
  await user.click(screen.getByRole("button", { name: "+ New" }));
  expect(screen.getByText("New custom profile")).toBeTruthy();
  expect((screen.getByLabelText("Profile name") as HTMLInputElement).value).toBe("");

  await user.type(screen.getByLabelText("Profile slug"), "ops");
  await user.type(screen.getByLabelText("Profile name"), "Ops");
  await user.type(screen.getByLabelText("Skill palette (slugs, comma-separated)"), " x ,, y ,");
  await user.click(screen.getByRole("button", { name: "Create profile" }));
  await waitFor(() =>
    expect(sent("POST", "/workspace-profiles")).toEqual({
      slug: "ops",
      name: "Ops",
      skillPalette: ["x", "y"],
      toolTypes: [],
      isDefault: false,
    }),
  );

  await user.click(screen.getByRole("button", { name: /^Analyst/ }));
  await waitFor(() =>
    expect(sent("PUT", "/workspace-profiles/me/current")).toEqual({ profileId: "analyst" }),
  );
  expect(await screen.findByText("Profile saved")).toBeTruthy();
});

test("the institutional card sends every text, an empty one as empty text", async () => {
  const user = userEvent.setup();
  render(<InstitutionalContextCard />);
  await user.click(await screen.findByRole("button", { name: "Save" }));
  await waitFor(() =>
    expect(sent("PUT", "/context/institutional")).toEqual({
      identity: "Agency",
      voice: "",
      standards: "",
      sops: "",
      caseStudies: "",
    }),
  );
});
