// Approvals in Chromium against the real Gateway: an automation whose record
// names a webhook channel opens a gate when it runs; the reviewer edits the
// output in the Approvals view and approves it, sees the delivery outcome,
// and the webhook receiver gets the edited text, signed with the channel's
// secret.
import { createHmac } from "node:crypto";
import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, test } from "vitest";
import { openBrowser, type OpenBrowser } from "../harness/browser";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { openSignedIn } from "../harness/signed-in";
import { startUpstream, type ScriptedUpstream } from "../harness/upstream";

const SECRET = "client-hook-secret";

interface Received {
  headers: IncomingHttpHeaders;
  body: string;
}

// Keeps the raw body: the signature covers the bytes as sent.
async function startWebhookReceiver() {
  const received: Received[] = [];
  const server: Server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      received.push({ headers: request.headers, body: Buffer.concat(chunks).toString("utf8") });
      response.writeHead(204).end();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/hook`,
    received,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

let upstream: ScriptedUpstream;
let receiver: Awaited<ReturnType<typeof startWebhookReceiver>>;
let gateway: RunningGateway;
let browser: OpenBrowser;

beforeAll(async () => {
  upstream = await startUpstream();
  receiver = await startWebhookReceiver();
  gateway = await startGateway({
    ui: true,
    env: {
      ZENLARK_UPSTREAM_URL: upstream.url,
      ZENLARK_RUN_MODEL: "scripted-model",
      ZENLARK_CHANNEL_SECRET_CLIENT_HOOK: SECRET,
    },
  });
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
  await gateway?.stop();
  await receiver?.close();
  await upstream?.stop();
});

async function call(method: string, path: string, body?: object) {
  const reply = await fetch(gateway.url + path, {
    method,
    headers: { Authorization: `Bearer ${gateway.apiKey}`, "Content-Type": "application/json" },
    body: body && JSON.stringify(body),
  });
  expect(reply.ok, `${method} ${path}: ${reply.status}`).toBe(true);
  return ((await reply.json()) as { data: Record<string, unknown> }).data;
}

test("an automation's gated output, edited and approved in the view, reaches its webhook signed", async () => {
  const automation = await call("POST", "/automations", {
    name: "Client update",
    systemPrompt: "Write the client update",
    scheduleCron: "0 9 * * 1",
    channels: [{ type: "webhook", id: "client-hook", name: "Client hook", url: receiver.url }],
  });
  const run = await call("POST", `/automations/${String(automation.id)}/run`);
  expect(run.status).toBe("success");
  expect(receiver.received).toHaveLength(0);

  const { page } = browser;
  await openSignedIn(page, gateway.url, gateway.apiKey);
  await page.getByRole("button", { name: "Pin open" }).click();
  await page.getByRole("button", { name: "Approvals", exact: true }).click();
  await page.getByRole("heading", { name: "Approvals" }).waitFor();

  const output = page.getByRole("textbox", { name: "Output" });
  await expect.poll(() => output.inputValue()).toBe("Hello from the scripted upstream.");
  await page.getByText("Will deliver to:").waitFor();
  await output.fill("Hello from the reviewer, edited.");
  await page.getByPlaceholder("Why did you approve / reject?").fill("tone");
  await page.getByRole("button", { name: "Approve", exact: true }).click();

  await page.getByText("✓ Client hook").waitFor();
  await page.getByText("Select a gate to review.").waitFor();
  await page.getByText("No pending gates").waitFor();

  expect(receiver.received).toHaveLength(1);
  const [delivery] = receiver.received;
  expect(delivery.headers["x-zenlark-signature"]).toBe(
    "sha256=" + createHmac("sha256", SECRET).update(delivery.body).digest("hex"),
  );
  expect(JSON.parse(delivery.body)).toEqual({
    gateId: expect.any(String),
    resourceType: "automation_run",
    resourceId: run.id,
    output: "Hello from the reviewer, edited.",
  });

  await page.getByRole("button", { name: "approved", exact: true }).click();
  await page.getByText("Hello from the reviewer, edited.").waitFor();
  await page.getByText("Reviewer note: tone").waitFor();
});
