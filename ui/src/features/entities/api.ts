import * as v from "valibot";
import { del, get, post, put } from "../../platform/gateway/resource";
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

const optionalText = v.optional(v.nullable(v.string()), null);

export const Entity = v.looseObject({
  id: v.string(),
  name: v.string(),
  entity_type: v.optional(v.string(), ""),
  status: v.optional(v.string(), "active"),
  /** A JSON object as text; see parseFields. */
  fields: optionalText,
  updated_at: v.optional(v.string(), ""),
});
export type Entity = v.InferOutput<typeof Entity>;

export const EntityType = v.looseObject({
  slug: v.string(),
  label_singular: v.string(),
  label_plural: v.string(),
});
export type EntityType = v.InferOutput<typeof EntityType>;

export const Project = v.looseObject({
  id: v.string(),
  name: v.string(),
  status: v.optional(v.string(), ""),
  description: optionalText,
  due_at: optionalText,
  updated_at: v.optional(v.string(), ""),
});
export type Project = v.InferOutput<typeof Project>;

export interface FieldDefinition {
  label: string;
  type: string;
  placeholder: string;
}

export interface NewEntityType {
  slug: string;
  labelSingular: string;
  labelPlural: string;
  icon?: string;
  schema: Record<string, FieldDefinition>;
}

export type FieldValue = string | number | null;

export interface NewProject {
  name: string;
  description?: string;
  dueAt?: string;
}

/** A layer's Markdown sections by member; the reply may be null before the first save. */
const Layer = v.nullable(v.record(v.string(), v.unknown()));
export type Layer = v.InferOutput<typeof Layer>;

export const entities = {
  create: post(
    "/entities",
    Entity,
    (body: { entityType: string; name: string; fields: Record<string, FieldValue> }) => body,
  ),
  get: get("/entities/{id}", Entity),
  update: put(
    "/entities/{id}",
    Entity,
    (body: { name: string; fields: Record<string, FieldValue> }) => body,
  ),
  archive: del("/entities/{id}"),
  list: get("/entities", v.array(Entity), (f: EntityFilter = {}) => [
    ["type", f.type],
    ["status", f.status],
    ["page", f.page],
    ["perPage", f.perPage],
  ]),
  types: get("/entities/types", v.array(EntityType)),
  createType: post("/entities/types", GatewayRecord, (body: NewEntityType) => body),
  projects: get("/entities/{id}/projects", v.array(Project)),
  createProject: post("/entities/{id}/projects", Project, (body: NewProject) => body),
};

/** The context layers sent with a chat turn: the institution's, an entity's, a project's. */
export const ContextPreview = v.object({
  markdown: v.string(),
  hasInstitutional: v.boolean(),
  hasEntity: v.boolean(),
  hasProject: v.boolean(),
});

export const context = {
  institutional: get("/context/institutional", Layer),
  putInstitutional: put("/context/institutional", GatewayRecord),
  entity: get("/context/entity/{id}", Layer),
  putEntity: put("/context/entity/{id}", GatewayRecord),
  project: get("/context/project/{id}", Layer),
  putProject: put("/context/project/{id}", GatewayRecord),
  preview: get("/context/preview", ContextPreview, (f: ContextPreviewFilter = {}) => [
    ["entityId", f.entityId],
    ["projectId", f.projectId],
  ]),
};
