// Which models the Gateway can serve, so the picker can mark the others
// before the user sends into a refusal. Unknown (not asked yet, or the
// Gateway could not say) counts as routed: the picker then stays as it was.
import * as v from "valibot";
import { create } from "zustand";
import { gateway } from "../../platform/gateway/client";
import { modelList } from "./api";

const ModelListReply = v.object({
  data: v.array(v.object({ id: v.string() })),
  routing: v.optional(
    v.object({
      prefixes: v.optional(v.array(v.string()), []),
      any: v.optional(v.boolean(), false),
    }),
  ),
});

export interface Routing {
  ids: readonly string[];
  prefixes: readonly string[];
  any: boolean;
}

export const useRoutedModels = create<{ routing: Routing | null }>()(() => ({ routing: null }));

export function isRouted(routing: Routing | null, id: string): boolean {
  if (!routing || routing.any) return true;
  return routing.ids.includes(id) || routing.prefixes.some((prefix) => id.startsWith(prefix));
}

export async function loadRoutedModels(): Promise<void> {
  try {
    const response = await gateway.getRaw(modelList.path);
    const reply = v.parse(ModelListReply, JSON.parse(await response.text()));
    useRoutedModels.setState({
      routing: {
        ids: reply.data.map((m) => m.id),
        prefixes: reply.routing?.prefixes ?? [],
        any: reply.routing?.any ?? false,
      },
    });
  } catch (error) {
    console.warn("[Chat] the Gateway's model list could not be read:", error);
    useRoutedModels.setState({ routing: null });
  }
}
