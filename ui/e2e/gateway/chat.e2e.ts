// Chat completions through the real Gateway to scripted providers, with the
// official openai SDK as the client.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import OpenAI, { APIError } from "openai";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startAnthropicUpstream, type ScriptedAnthropic } from "../harness/anthropic-upstream";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { makeTempDir, removeTempDir } from "../harness/processes";
import { startUpstream, type ScriptedUpstream } from "../harness/upstream";

const weatherTool = {
  type: "function" as const,
  function: {
    name: "get_weather",
    description: "Weather for a city",
    parameters: { type: "object", properties: { city: { type: "string" } }, required: ["city"] },
  },
};

let upstream: ScriptedUpstream;
let anthropic: ScriptedAnthropic;
let gateway: RunningGateway;
let dataDir: string;
let client: OpenAI;

beforeAll(async () => {
  upstream = await startUpstream();
  anthropic = await startAnthropicUpstream();
  dataDir = makeTempDir("gateway-chat");
  writeFileSync(
    join(dataDir, "settings.json"),
    JSON.stringify({
      providers: {
        claude: { kind: "anthropic", base_url: anthropic.url, api_key_env: "TEST_ANTHROPIC_KEY" },
      },
      routes: [{ model: "claude-*", provider: "claude" }],
      pricing: { "gpt-4o-mini": { prompt_per_1k: 1, completion_per_1k: 2 } },
    }),
  );
  gateway = await startGateway({
    dataDir,
    env: {
      ZENLARK_UPSTREAM_URL: upstream.url,
      ZENLARK_UPSTREAM_KEY: "upstream-secret",
      TEST_ANTHROPIC_KEY: "anthropic-secret",
    },
  });
  client = new OpenAI({
    baseURL: `${gateway.url}/v1`,
    apiKey: gateway.apiKey,
    defaultHeaders: { "X-Runtime-Mode": "chat" },
    maxRetries: 0,
  });
});

afterAll(async () => {
  await gateway?.stop();
  await upstream?.stop();
  await anthropic?.stop();
  if (dataDir) removeTempDir(dataDir);
});

async function collect(stream: AsyncIterable<OpenAI.Chat.Completions.ChatCompletionChunk>) {
  let text = "";
  const chunks: OpenAI.Chat.Completions.ChatCompletionChunk[] = [];
  for await (const chunk of stream) {
    chunks.push(chunk);
    text += chunk.choices[0]?.delta?.content ?? "";
  }
  return { text, chunks };
}

describe("OpenAI-compatible provider", () => {
  it("relays a JSON completion with the provider's key, never the caller's", async () => {
    const before = upstream.requests.length;
    const completion = await client.chat.completions.create({
      model: "gpt-4o-mini",
      messages: [{ role: "user", content: "Hi" }],
    });
    expect(completion.choices[0].message.content).toBe("Hello from the scripted upstream.");
    expect(completion.usage?.total_tokens).toBe(16);
    const seen = upstream.requests[before];
    expect(seen.path).toBe("/v1/chat/completions");
    expect(seen.headers.authorization).toBe("Bearer upstream-secret");
    expect(seen.body.model).toBe("gpt-4o-mini");
  });

  it("streams pieces and honours include_usage either way", async () => {
    const withUsage = await collect(
      await client.chat.completions.create({
        model: "gpt-4o-mini",
        messages: [{ role: "user", content: "Hi" }],
        stream: true,
        stream_options: { include_usage: true },
      }),
    );
    expect(withUsage.text).toBe("Hello from the scripted upstream.");
    expect(withUsage.chunks.at(-1)?.usage?.completion_tokens).toBe(5);

    const before = upstream.requests.length;
    const without = await collect(
      await client.chat.completions.create({
        model: "gpt-4o-mini",
        messages: [{ role: "user", content: "Hi" }],
        stream: true,
      }),
    );
    expect(without.text).toBe("Hello from the scripted upstream.");
    expect(without.chunks.some((c) => c.usage)).toBe(false);
    // The Gateway still asked for usage, to record it.
    expect(upstream.requests[before].body.stream_options).toEqual({ include_usage: true });
  });

  it("passes a streamed tool call that finalChatCompletion() assembles", async () => {
    upstream.enqueue({ kind: "tool_call", name: "get_weather", arguments: { city: "Oslo" } });
    const stream = client.chat.completions.stream({
      model: "gpt-4o-mini",
      messages: [{ role: "user", content: "Weather in Oslo?" }],
      tools: [weatherTool],
      tool_choice: "auto",
    });
    const final = await stream.finalChatCompletion();
    const call = final.choices[0].message.tool_calls?.[0];
    expect(call?.type).toBe("function");
    if (call?.type !== "function") throw new Error("no function call");
    expect(call.function.name).toBe("get_weather");
    expect(JSON.parse(call.function.arguments)).toEqual({ city: "Oslo" });
    expect(final.choices[0].finish_reason).toBe("tool_calls");
    expect(upstream.requests.at(-1)?.body.tools).toEqual([weatherTool]);
  });

  it("reports provider failures with a status the client can act on", async () => {
    upstream.enqueue(
      { kind: "error", status: 429, body: "slow down please" },
      { kind: "error", status: 401, body: "bad upstream key" },
    );
    const ask = () =>
      client.chat.completions.create({
        model: "gpt-4o-mini",
        messages: [{ role: "user", content: "x" }],
      });
    const rateLimited = await ask().catch((error: unknown) => error);
    expect(rateLimited).toBeInstanceOf(APIError);
    expect((rateLimited as APIError).status).toBe(429);
    expect((rateLimited as APIError).message).toContain("slow down please");
    // The provider refusing our key is not the caller's 401.
    const refused = await ask().catch((error: unknown) => error);
    expect((refused as APIError).status).toBe(502);
  });

  it("cancels the provider request when the client goes away mid-stream", async () => {
    upstream.enqueue({
      kind: "text",
      pieces: Array.from({ length: 200 }, (_, i) => `piece ${i} `),
      delayMs: 50,
    });
    const index = upstream.requests.length;
    const controller = new AbortController();
    const stream = await client.chat.completions.create(
      { model: "gpt-4o-mini", messages: [{ role: "user", content: "long" }], stream: true },
      { signal: controller.signal },
    );
    let pieces = 0;
    try {
      for await (const chunk of stream) {
        if (chunk.choices[0]?.delta?.content) pieces += 1;
        if (pieces === 3) controller.abort();
      }
    } catch {
      // The SDK may end the iteration quietly or with an abort error.
    }
    expect(pieces).toBe(3);
    const seen = await upstream.ended(index);
    expect(seen.aborted).toBe(true);
  });

  it("cancels a whole-reply request when the client gives up waiting", async () => {
    upstream.enqueue({ kind: "text", pieces: ["late"], delayMs: 3000 });
    const index = upstream.requests.length;
    const controller = new AbortController();
    setTimeout(() => controller.abort(), 300);
    await expect(
      client.chat.completions.create(
        { model: "gpt-4o-mini", messages: [{ role: "user", content: "slow" }] },
        { signal: controller.signal },
      ),
    ).rejects.toThrow();
    const seen = await upstream.ended(index);
    expect(seen.aborted).toBe(true);
  });

  it("rejects malformed requests and missing keys before any provider call", async () => {
    const before = upstream.requests.length;
    const post = (body: string, key = gateway.apiKey) =>
      fetch(`${gateway.url}/v1/chat/completions`, {
        method: "POST",
        headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
        body,
      });
    const cases: Array<[string, string, number, string]> = [
      ["no model", JSON.stringify({ messages: [{ role: "user", content: "x" }] }), 400, "model"],
      ["no messages", JSON.stringify({ model: "m", messages: [] }), 400, "messages"],
      ["bad role", JSON.stringify({ model: "m", messages: [{ role: "robot" }] }), 400, "role"],
      ["not json", "{", 400, "JSON"],
    ];
    for (const [name, body, status, text] of cases) {
      const reply = await post(body);
      expect(reply.status, name).toBe(status);
      expect(await reply.text(), name).toContain(text);
    }
    const wrongKey = await post(JSON.stringify({ model: "m", messages: [] }), "zl_live_wrong");
    expect(wrongKey.status).toBe(401);
    expect(upstream.requests.length).toBe(before);
  });

  it("records usage and cost per tenant and enforces the monthly budget", async () => {
    const tenant = async () =>
      (
        await (
          await fetch(`${gateway.url}/tenants/current`, {
            headers: { Authorization: `Bearer ${gateway.apiKey}` },
          })
        ).json()
      ).data;
    expect((await tenant()).budget_used_usd).toBeGreaterThan(0);

    const otherKey = await gateway.createKey({ tenant: "other", email: "o@example.com" });
    const other = await (
      await fetch(`${gateway.url}/tenants/current`, {
        headers: { Authorization: `Bearer ${otherKey}` },
      })
    ).json();
    expect(other.data.budget_used_usd).toBe(0);

    await fetch(`${gateway.url}/tenants/current`, {
      method: "PUT",
      headers: { Authorization: `Bearer ${gateway.apiKey}`, "Content-Type": "application/json" },
      body: JSON.stringify({ budget_monthly_usd: 0.001 }),
    });
    const blocked = await client.chat.completions
      .create({ model: "gpt-4o-mini", messages: [{ role: "user", content: "x" }] })
      .catch((error: unknown) => error);
    expect((blocked as APIError).status).toBe(402);
    await fetch(`${gateway.url}/tenants/current`, {
      method: "PUT",
      headers: { Authorization: `Bearer ${gateway.apiKey}`, "Content-Type": "application/json" },
      body: JSON.stringify({ budget_monthly_usd: null }),
    });
  });
});

describe("Anthropic provider", () => {
  it("translates a JSON exchange both ways", async () => {
    const completion = await client.chat.completions.create({
      model: "claude-sonnet-4-20250514",
      messages: [
        { role: "system", content: "Be brief." },
        { role: "user", content: "Hi" },
      ],
    });
    expect(completion.choices[0].message.content).toBe("Hello from Claude.");
    expect(completion.usage?.prompt_tokens).toBe(12);
    const seen = anthropic.requests.at(-1)!;
    expect(seen.headers["x-api-key"]).toBe("anthropic-secret");
    expect(seen.headers["anthropic-version"]).toBeTruthy();
    expect(seen.body.system).toBe("Be brief.");
    expect(seen.body.messages).toEqual([{ role: "user", content: [{ type: "text", text: "Hi" }] }]);
    expect(seen.body.max_tokens).toBeGreaterThan(0);
  });

  it("streams text with usage", async () => {
    const { text, chunks } = await collect(
      await client.chat.completions.create({
        model: "claude-haiku-4-5-20251001",
        messages: [{ role: "user", content: "Hi" }],
        stream: true,
        stream_options: { include_usage: true },
      }),
    );
    expect(text).toBe("Hello from Claude.");
    expect(chunks.at(-1)?.usage).toMatchObject({ prompt_tokens: 12, completion_tokens: 3 });
  });

  it("streams a tool call and sends tool results back as tool_result blocks", async () => {
    anthropic.enqueue({ kind: "tool_call", name: "get_weather", arguments: { city: "Lima" } });
    const final = await client.chat.completions
      .stream({
        model: "claude-sonnet-4-20250514",
        messages: [{ role: "user", content: "Weather in Lima?" }],
        tools: [weatherTool],
      })
      .finalChatCompletion();
    const message = final.choices[0].message;
    expect(message.content).toBe("Checking.");
    const call = message.tool_calls?.[0];
    if (call?.type !== "function") throw new Error("no function call");
    expect(call.function.name).toBe("get_weather");
    expect(JSON.parse(call.function.arguments)).toEqual({ city: "Lima" });
    expect(final.choices[0].finish_reason).toBe("tool_calls");
    expect(anthropic.requests.at(-1)?.body.tools).toEqual([
      {
        name: "get_weather",
        description: "Weather for a city",
        input_schema: weatherTool.function.parameters,
      },
    ]);

    await client.chat.completions.create({
      model: "claude-sonnet-4-20250514",
      messages: [
        { role: "user", content: "Weather in Lima?" },
        { role: "assistant", content: null, tool_calls: [call] },
        { role: "tool", tool_call_id: call.id, content: "Sunny, 24°C" },
      ],
    });
    expect(anthropic.requests.at(-1)?.body.messages).toEqual([
      { role: "user", content: [{ type: "text", text: "Weather in Lima?" }] },
      {
        role: "assistant",
        content: [{ type: "tool_use", id: call.id, name: "get_weather", input: { city: "Lima" } }],
      },
      {
        role: "user",
        content: [{ type: "tool_result", tool_use_id: call.id, content: "Sunny, 24°C" }],
      },
    ]);
  });
});

describe("without a provider", () => {
  it("answers 503 naming the model and how to configure one", async () => {
    const bare = await startGateway();
    try {
      const reply = await fetch(`${bare.url}/v1/chat/completions`, {
        method: "POST",
        headers: { Authorization: `Bearer ${bare.apiKey}`, "Content-Type": "application/json" },
        body: JSON.stringify({ model: "llama3.3", messages: [{ role: "user", content: "x" }] }),
      });
      expect(reply.status).toBe(503);
      const text = await reply.text();
      expect(text).toContain('"llama3.3"');
      expect(text).toContain("ZENLARK_UPSTREAM_URL");
    } finally {
      await bare.stop();
    }
  });
});
