// The Gateway's endpoint catalogue: one group per server resource, each
// operation a one-line mapping onto the client. Records are snake_case as
// the Gateway sends them; the features that own each record narrow these
// shapes where they need more.
import { gateway, withQuery } from "./client";

/** A Gateway record whose members the owning feature interprets. */
export type GatewayRecord = Record<string, unknown>;
type Body = object;

export interface Run extends GatewayRecord {
  id: string;
  status?: string;
  started_at?: string | null;
}

export interface Tenant extends GatewayRecord {
  id?: string;
  slug?: string;
  name?: string;
  plan?: string;
  custom_domain?: string | null;
  custom_subdomain?: string | null;
  custom_domain_verified?: boolean | number | null;
  saml_enabled?: boolean | number | null;
  oidc_enabled?: boolean | number | null;
  oidc_issuer?: string | null;
  stripe_subscription_id?: string | null;
  onboarded_at?: string | null;
}

export interface MarketplaceFilter {
  category?: string;
  search?: string;
}
export interface EntityFilter {
  type?: string;
  status?: string;
  page?: number;
  perPage?: number;
}
export interface ContextPreviewFilter {
  entityId?: string;
  projectId?: string;
}
export interface MemoryFilter {
  scope?: string;
  scopeRef?: string;
  tag?: string;
  search?: string;
  limit?: number;
}
export interface MemoryEventFilter {
  scope?: string;
  scopeRef?: string;
  limit?: number;
}
export interface GateFilter {
  status?: string;
  mine?: boolean;
}
export interface ReviewFilter {
  resourceType?: string;
  resourceId?: string;
  gateLevel?: string | number;
  limit?: number;
}

export const skills = {
  list: <T = GatewayRecord>() => gateway.get<T[]>("/skills"),
  get: <T = GatewayRecord>(id: string) => gateway.get<T>(`/skills/${id}`),
  create: <T = GatewayRecord>(body: Body) => gateway.post<T>("/skills", body),
  update: <T = GatewayRecord>(id: string, body: Body) => gateway.put<T>(`/skills/${id}`, body),
  delete: (id: string) => gateway.delete(`/skills/${id}`),
  createVersion: <T = GatewayRecord>(id: string, body: Body) =>
    gateway.post<T>(`/skills/${id}/versions`, body),
  publish: <T = GatewayRecord>(id: string) => gateway.post<T>(`/skills/${id}/publish`),
  async importMarkdown<T = GatewayRecord>(text: string): Promise<T> {
    const response = await gateway.postRaw("/skills/import", text, "text/markdown");
    return ((await response.json()) as { data?: T } | null)?.data as T;
  },
  async exportMarkdown(): Promise<string> {
    return (await gateway.getRaw("/skills/export")).text();
  },
};

export const assistants = {
  list: <T = GatewayRecord>() => gateway.get<T[]>("/assistants"),
  get: <T = GatewayRecord>(id: string) => gateway.get<T>(`/assistants/${id}`),
  create: <T = GatewayRecord>(body: Body) => gateway.post<T>("/assistants", body),
  update: <T = GatewayRecord>(id: string, body: Body) => gateway.put<T>(`/assistants/${id}`, body),
  delete: (id: string) => gateway.delete(`/assistants/${id}`),
  activate: <T = GatewayRecord>(id: string) => gateway.post<T>(`/assistants/${id}/activate`),
  pause: <T = GatewayRecord>(id: string) => gateway.post<T>(`/assistants/${id}/pause`),
  run: <T = Run>(id: string, input: unknown) => gateway.post<T>(`/assistants/${id}/run`, { input }),
  runs: <T = Run>(id: string) => gateway.get<T[]>(`/assistants/${id}/runs`),
  runDetail: <T = Run>(id: string, runId: string) =>
    gateway.get<T>(`/assistants/${id}/runs/${runId}`),
};

export const automations = {
  list: <T = GatewayRecord>() => gateway.get<T[]>("/automations"),
  get: <T = GatewayRecord>(id: string) => gateway.get<T>(`/automations/${id}`),
  create: <T = GatewayRecord>(body: Body) => gateway.post<T>("/automations", body),
  update: <T = GatewayRecord>(id: string, body: Body) => gateway.put<T>(`/automations/${id}`, body),
  delete: (id: string) => gateway.delete(`/automations/${id}`),
  activate: <T = GatewayRecord>(id: string) => gateway.post<T>(`/automations/${id}/activate`),
  pause: <T = GatewayRecord>(id: string) => gateway.post<T>(`/automations/${id}/pause`),
  run: <T = Run>(id: string) => gateway.post<T>(`/automations/${id}/run`),
  runs: <T = Run>(id: string) => gateway.get<T[]>(`/automations/${id}/runs`),
};

export const tools = {
  list: <T = GatewayRecord>() => gateway.get<T[]>("/tools"),
  registry: <T = GatewayRecord>() => gateway.get<T[]>("/tools/registry"),
  create: <T = GatewayRecord>(body: Body) => gateway.post<T>("/tools", body),
  update: <T = GatewayRecord>(id: string, body: Body) => gateway.put<T>(`/tools/${id}`, body),
  delete: (id: string) => gateway.delete(`/tools/${id}`),
  test: <T = GatewayRecord>(id: string) => gateway.post<T>(`/tools/${id}/test`),
};

export const marketplace = {
  list: <T = GatewayRecord>(filter: MarketplaceFilter = {}) =>
    gateway.get<T[]>(
      withQuery("/marketplace/mcp", [
        ["category", filter.category],
        ["search", filter.search],
      ]),
    ),
  get: <T = GatewayRecord>(slug: string) => gateway.get<T>(`/marketplace/mcp/${slug}`),
  install: <T = GatewayRecord>(slug: string, body: Body) =>
    gateway.post<T>(`/marketplace/mcp/${slug}/install`, body),
};

export const skillMarketplace = {
  skills: <T = GatewayRecord>(filter: MarketplaceFilter = {}) =>
    gateway.get<T[]>(
      withQuery("/marketplace/skills", [
        ["search", filter.search],
        ["category", filter.category],
      ]),
    ),
  installSkill: <T = GatewayRecord>(id: string) =>
    gateway.post<T>(`/marketplace/skills/${id}/install`),
};

export const tenant = {
  current: <T = Tenant>() => gateway.get<T>("/tenants/current"),
  update: <T = Tenant>(body: Body) => gateway.put<T>("/tenants/current", body),
  usage: <T = GatewayRecord>() => gateway.get<T>("/tenants/current/usage"),
};

export const workspaceProfiles = {
  list: <T = GatewayRecord>() => gateway.get<T[]>("/workspace-profiles"),
  get: <T = GatewayRecord>(id: string) => gateway.get<T>(`/workspace-profiles/${id}`),
  create: <T = GatewayRecord>(body: Body) => gateway.post<T>("/workspace-profiles", body),
  update: <T = GatewayRecord>(id: string, body: Body) =>
    gateway.put<T>(`/workspace-profiles/${id}`, body),
  remove: (id: string) => gateway.delete(`/workspace-profiles/${id}`),
  current: <T = GatewayRecord>() => gateway.get<T>("/workspace-profiles/me/current"),
  setCurrent: <T = GatewayRecord>(profileId: string | null, overrides: unknown) =>
    gateway.put<T>("/workspace-profiles/me/current", { profileId, overrides }),
};

export const packs = {
  install: <T = GatewayRecord>(body: Body) => gateway.post<T>("/packs/install", body),
};

export const entities = {
  types: <T = GatewayRecord>() => gateway.get<T[]>("/entities/types"),
  createType: <T = GatewayRecord>(body: Body) => gateway.post<T>("/entities/types", body),
  list: <T = GatewayRecord>(filter: EntityFilter = {}) =>
    gateway.get<T[]>(
      withQuery("/entities", [
        ["type", filter.type],
        ["status", filter.status],
        ["page", filter.page],
        ["perPage", filter.perPage],
      ]),
    ),
  create: <T = GatewayRecord>(body: Body) => gateway.post<T>("/entities", body),
  get: <T = GatewayRecord>(id: string) => gateway.get<T>(`/entities/${id}`),
  update: <T = GatewayRecord>(id: string, body: Body) => gateway.put<T>(`/entities/${id}`, body),
  archive: (id: string) => gateway.delete(`/entities/${id}`),
  projects: <T = GatewayRecord>(id: string) => gateway.get<T[]>(`/entities/${id}/projects`),
  createProject: <T = GatewayRecord>(id: string, body: Body) =>
    gateway.post<T>(`/entities/${id}/projects`, body),
};

export const context = {
  institutional: <T = GatewayRecord>() => gateway.get<T>("/context/institutional"),
  putInstitutional: <T = GatewayRecord>(body: Body) =>
    gateway.put<T>("/context/institutional", body),
  entity: <T = GatewayRecord>(id: string) => gateway.get<T>(`/context/entity/${id}`),
  putEntity: <T = GatewayRecord>(id: string, body: Body) =>
    gateway.put<T>(`/context/entity/${id}`, body),
  project: <T = GatewayRecord>(id: string) => gateway.get<T>(`/context/project/${id}`),
  putProject: <T = GatewayRecord>(id: string, body: Body) =>
    gateway.put<T>(`/context/project/${id}`, body),
  preview: <T = GatewayRecord>(filter: ContextPreviewFilter = {}) =>
    gateway.get<T>(
      withQuery("/context/preview", [
        ["entityId", filter.entityId],
        ["projectId", filter.projectId],
      ]),
    ),
};

export const memory = {
  list: <T = GatewayRecord>(filter: MemoryFilter = {}) =>
    gateway.get<T[]>(
      withQuery("/memory", [
        ["scope", filter.scope],
        ["scopeRef", filter.scopeRef],
        ["tag", filter.tag],
        ["search", filter.search],
        ["limit", filter.limit],
      ]),
    ),
  create: <T = GatewayRecord>(body: Body) => gateway.post<T>("/memory", body),
  get: <T = GatewayRecord>(id: string) => gateway.get<T>(`/memory/${id}`),
  update: <T = GatewayRecord>(id: string, body: Body) => gateway.put<T>(`/memory/${id}`, body),
  remove: (id: string) => gateway.delete(`/memory/${id}`),
  events: <T = GatewayRecord>(filter: MemoryEventFilter = {}) =>
    gateway.get<T[]>(
      withQuery("/memory/events", [
        ["scope", filter.scope],
        ["scopeRef", filter.scopeRef],
        ["limit", filter.limit],
      ]),
    ),
  appendEvent: <T = GatewayRecord>(body: Body) => gateway.post<T>("/memory/events", body),
};

export const workflows = {
  list: <T = GatewayRecord>() => gateway.get<T[]>("/workflows"),
  allRuns: <T = Run>(limit = 100) => gateway.get<T[]>(`/workflows/runs?limit=${limit}`),
  create: <T = GatewayRecord>(body: Body) => gateway.post<T>("/workflows", body),
  get: <T = GatewayRecord>(id: string) => gateway.get<T>(`/workflows/${id}`),
  update: <T = GatewayRecord>(id: string, body: Body) => gateway.put<T>(`/workflows/${id}`, body),
  remove: (id: string) => gateway.delete(`/workflows/${id}`),
  run: <T = Run>(id: string, body: Body) => gateway.post<T>(`/workflows/${id}/run`, body),
  runs: <T = Run>(id: string) => gateway.get<T[]>(`/workflows/${id}/runs`),
  run_: <T = Run>(id: string, runId: string) => gateway.get<T>(`/workflows/${id}/runs/${runId}`),
};

export const approvals = {
  gates: <T = GatewayRecord>(filter: GateFilter = {}) =>
    gateway.get<T[]>(
      withQuery("/qa/gates", [
        ["status", filter.status],
        ["mine", filter.mine ? "true" : undefined],
      ]),
    ),
  gate: <T = GatewayRecord>(id: string) => gateway.get<T>(`/qa/gates/${id}`),
  approve: <T = GatewayRecord>(id: string, body: Body = {}) =>
    gateway.post<T>(`/qa/gates/${id}/approve`, body),
  reject: <T = GatewayRecord>(id: string, body: Body = {}) =>
    gateway.post<T>(`/qa/gates/${id}/reject`, body),
  metrics: <T = GatewayRecord>() => gateway.get<T>("/qa/metrics"),
  submitReview: <T = GatewayRecord>(body: Body) => gateway.post<T>("/qa/reviews", body),
  reviews: <T = GatewayRecord>(filter: ReviewFilter = {}) =>
    gateway.get<T[]>(
      withQuery("/qa/reviews", [
        ["resourceType", filter.resourceType],
        ["resourceId", filter.resourceId],
        ["gateLevel", filter.gateLevel],
        ["limit", filter.limit],
      ]),
    ),
};

export interface ExecutionRow extends Run {
  kind: "automation" | "assistant";
  name: string;
  parentId: string;
}

const EXECUTION_LIMIT = 200;

interface Named extends GatewayRecord {
  id: string;
  name?: string;
}

async function runsOf(
  parents: Named[],
  kind: ExecutionRow["kind"],
  fetchRuns: (id: string) => Promise<Run[]>,
): Promise<ExecutionRow[]> {
  const lists = await Promise.all(
    parents.map(async (parent) => {
      const runs = await fetchRuns(parent.id).catch(() => [] as Run[]);
      return (runs ?? []).map((run) => ({
        ...run,
        kind,
        name: String(parent.name ?? ""),
        parentId: parent.id,
      }));
    }),
  );
  return lists.flat();
}

function startedAt(row: ExecutionRow): number {
  const time = row.started_at ? Date.parse(row.started_at) : NaN;
  return Number.isNaN(time) ? -Infinity : time;
}

/** Assistant and automation runs merged, newest first, at most 200. */
export const executions = {
  async list(): Promise<ExecutionRow[]> {
    const [automationList, assistantList] = await Promise.all([
      automations.list<Named>().catch(() => [] as Named[]),
      assistants.list<Named>().catch(() => [] as Named[]),
    ]);
    const automationRows = await runsOf(automationList ?? [], "automation", automations.runs);
    const assistantRows = await runsOf(assistantList ?? [], "assistant", assistants.runs);
    return [...automationRows, ...assistantRows]
      .sort((a, b) => startedAt(b) - startedAt(a))
      .slice(0, EXECUTION_LIMIT);
  },
};
