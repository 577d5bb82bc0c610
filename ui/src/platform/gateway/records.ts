// Decoders for the shapes most Gateway replies share. Records are snake_case
// as the Gateway sends them and open: members the interface does not read
// pass through untouched, and the area that reads a member checks it.
import * as v from "valibot";

/**
 * Any JSON object (not an array). The list check comes first: an object
 * schema would copy a list's items into a new object before any check after it.
 */
export const GatewayRecord = v.pipe(
  v.unknown(),
  v.check((value) => !Array.isArray(value), "Invalid type: Expected object but received array"),
  v.looseObject({}),
);
export type GatewayRecord = v.InferOutput<typeof GatewayRecord>;

/** A record that names itself. */
export const IdRecord = v.looseObject({ id: v.string() });
export type IdRecord = v.InferOutput<typeof IdRecord>;

/** One run of an assistant, automation or workflow. */
export const Run = v.looseObject({
  id: v.string(),
  status: v.optional(v.string()),
  started_at: v.optional(v.nullable(v.string())),
});
export type Run = v.InferOutput<typeof Run>;
