import { createServer, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";

export interface SeenRequest {
  method: string;
  path: string;
  body: unknown;
}

/** What a route answers: a payload wrapped in `data`, a bare status, or a hand-written reply. */
export type Route =
  | { data: unknown }
  | { status: number; body?: string }
  | ((res: ServerResponse) => void);

/**
 * A real HTTP server answering "METHOD /path" routes, recording every request
 * in arrival order. Unrouted requests get 404.
 */
export async function startRoutedGateway(routes: Record<string, Route>) {
  const requests: SeenRequest[] = [];
  const sockets = new Set<Socket>();
  const server = createServer((req, res) => {
    let raw = "";
    req.on("data", (chunk: Buffer) => (raw += chunk.toString("utf8")));
    req.on("end", () => {
      const key = `${req.method} ${req.url}`;
      requests.push({
        method: req.method ?? "",
        path: req.url ?? "",
        body: raw ? JSON.parse(raw) : undefined,
      });
      const route = routes[key];
      res.setHeader("Content-Type", "application/json");
      if (!route) {
        res.writeHead(404).end('{"error":"not found"}');
      } else if (typeof route === "function") {
        route(res);
      } else if ("data" in route) {
        res.writeHead(200).end(JSON.stringify({ data: route.data }));
      } else {
        res.writeHead(route.status).end(route.body ?? "{}");
      }
    });
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    routes,
    requests,
    /** The requests other than the GETs, as "METHOD /path". */
    writes: () => requests.filter((r) => r.method !== "GET").map((r) => `${r.method} ${r.path}`),
    async close() {
      for (const socket of sockets) socket.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}
