import * as v from "valibot";
import { get, put, post, resource } from "../../platform/gateway/resource";
import { GatewayRecord } from "../../platform/gateway/records";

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

export const Entity = v.looseObject({
  id: v.string(),
  name: v.string(),
  entity_type: v.optional(v.string(), ""),
});
export type Entity = v.InferOutput<typeof Entity>;

export const Project = v.looseObject({
  id: v.string(),
  name: v.string(),
  status: v.optional(v.string(), ""),
});
export type Project = v.InferOutput<typeof Project>;

export const entities = {
  ...resource("/entities", Entity),
  list: get("/entities", v.array(Entity), (f: EntityFilter = {}) => [
    ["type", f.type],
    ["status", f.status],
    ["page", f.page],
    ["perPage", f.perPage],
  ]),
  types: get("/entities/types", v.array(GatewayRecord)),
  createType: post("/entities/types", GatewayRecord),
  projects: get("/entities/{id}/projects", v.array(Project)),
  createProject: post("/entities/{id}/projects", Project),
};

/** The context layers sent with a chat turn: the institution's, an entity's, a project's. */
export const ContextPreview = v.object({
  markdown: v.string(),
  hasInstitutional: v.boolean(),
  hasEntity: v.boolean(),
  hasProject: v.boolean(),
});

export const context = {
  institutional: get("/context/institutional", GatewayRecord),
  putInstitutional: put("/context/institutional", GatewayRecord),
  entity: get("/context/entity/{id}", GatewayRecord),
  putEntity: put("/context/entity/{id}", GatewayRecord),
  project: get("/context/project/{id}", GatewayRecord),
  putProject: put("/context/project/{id}", GatewayRecord),
  preview: get("/context/preview", ContextPreview, (f: ContextPreviewFilter = {}) => [
    ["entityId", f.entityId],
    ["projectId", f.projectId],
  ]),
};
