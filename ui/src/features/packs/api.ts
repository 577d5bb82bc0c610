import * as v from "valibot";
import { get, post } from "../../platform/gateway/resource";

const count = v.optional(v.number(), 0);

export const InstallReply = v.looseObject({
  packSlug: v.string(),
  created: v.looseObject({
    entityType: v.optional(v.boolean(), false),
    institutional: v.optional(v.boolean(), false),
    profiles: count,
    skills: count,
    workflows: count,
    automations: count,
  }),
  warnings: v.optional(v.array(v.string()), []),
});
export type InstallReply = v.InferOutput<typeof InstallReply>;

export const CatalogueEntry = v.looseObject({
  slug: v.string(),
  name: v.string(),
  description: v.optional(v.string(), ""),
  icon: v.optional(v.string(), ""),
  content: v.record(v.string(), v.unknown()),
  stats: v.looseObject({ profiles: count, skills: count, workflows: count, automations: count }),
});
export type CatalogueEntry = v.InferOutput<typeof CatalogueEntry>;

export const packs = {
  catalogue: get("/packs", v.array(CatalogueEntry)),
  install: post("/packs/install", InstallReply),
  exportPack: get("/packs/export", v.record(v.string(), v.unknown())),
};
