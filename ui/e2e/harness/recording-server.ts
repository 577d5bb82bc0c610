// The HTTP plumbing the scripted model upstreams share: each request is read
// whole, recorded (with whether its caller hung up early), then answered.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  path: string;
  headers: IncomingMessage["headers"];
  body: Record<string, unknown>;
  /** True when the caller closed the connection before the reply ended. */
  aborted: boolean;
}

export interface RecordingServer {
  port: number;
  requests: RecordedRequest[];
  /** Resolves once the request with this index has ended (finished or aborted). */
  ended(index: number): Promise<RecordedRequest>;
  stop(): Promise<void>;
}

export type Answer = (
  record: RecordedRequest,
  method: string,
  response: ServerResponse,
) => Promise<void> | void;

export const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function readBody(request: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    request.on("error", reject);
  });
}

export async function startRecordingServer(answer: Answer): Promise<RecordingServer> {
  const requests: RecordedRequest[] = [];
  const endWaiters = new Map<number, Array<(r: RecordedRequest) => void>>();
  const endedSet = new Set<number>();

  const handle = async (request: IncomingMessage, response: ServerResponse): Promise<void> => {
    const text = await readBody(request);
    let body: Record<string, unknown> = {};
    try {
      body = JSON.parse(text) as Record<string, unknown>;
    } catch {
      // Recorded as empty; the test will notice.
    }
    const record: RecordedRequest = {
      path: request.url ?? "",
      headers: request.headers,
      body,
      aborted: false,
    };
    const index = requests.push(record) - 1;
    response.on("close", () => {
      if (!response.writableFinished) record.aborted = true;
      if (endedSet.has(index)) return;
      endedSet.add(index);
      for (const resolve of endWaiters.get(index) ?? []) resolve(record);
    });
    await answer(record, request.method ?? "", response);
  };
  // A script that throws ends its reply with 500, so the test sees a failure
  // instead of waiting for a reply that never comes.
  const server = createServer((request, response) => {
    handle(request, response).catch((error: unknown) => {
      console.error("[recording-server] answer failed:", error);
      if (!response.headersSent) response.writeHead(500);
      response.end();
    });
  });

  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;

  return {
    port,
    requests,
    ended(index) {
      return new Promise((resolve) => {
        if (endedSet.has(index)) return resolve(requests[index]);
        endWaiters.set(index, [...(endWaiters.get(index) ?? []), resolve]);
      });
    },
    stop: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
