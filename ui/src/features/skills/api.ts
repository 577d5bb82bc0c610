import * as v from "valibot";
import { get, getText, post, postText, resource } from "../../platform/gateway/resource";
import { GatewayRecord } from "../../platform/gateway/records";

const SkillDetail = v.looseObject({
  latestVersion: v.optional(
    v.nullable(
      v.looseObject({
        system_prompt: v.optional(v.unknown()),
        model_tier: v.optional(v.unknown()),
      }),
    ),
  ),
});

/** One kept version of a skill's prompt; the Gateway lists them newest first. */
export const SkillVersion = v.looseObject({
  version: v.number(),
  system_prompt: v.string(),
  created_at: v.string(),
});
export type SkillVersion = v.InferOutput<typeof SkillVersion>;

export const skills = {
  ...resource("/skills", GatewayRecord),
  get: get("/skills/{id}", SkillDetail),
  versions: get("/skills/{id}/versions", v.array(SkillVersion)),
  createVersion: post("/skills/{id}/versions", GatewayRecord),
  publish: post("/skills/{id}/publish", GatewayRecord),
  importMarkdown: postText("/skills/import", "text/markdown", v.array(GatewayRecord)),
  exportMarkdown: getText("/skills/export"),
};
