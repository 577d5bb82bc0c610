import { createContext, useContext } from "react";
import { gatewayConnection } from "../../platform/gateway/client";
import { trackedFetch } from "../../platform/gateway/reachability";
import { appendExecution } from "../../platform/settings/execution-log";
import {
  context as contextApi,
  entities as entitiesApi,
  type Entity,
  type Project,
} from "../entities";
import { mcpManager } from "../connectors";
import { useSkills } from "../skills";
import type { ChatStore } from "./chat-store";
import { createTurnEngine, type ContextPreview, type TurnEngine } from "./turn-engine";
import { useChatStore } from "./use-chat-store";

export type EntityOption = Pick<Entity, "id" | "name" | "entity_type">;
export type ProjectOption = Pick<Project, "id" | "name" | "status">;

/** Everything the chat views reach outside themselves; tests hand in their own. */
export interface ChatServices {
  store: ChatStore;
  engine: TurnEngine;
  listEntities(): Promise<EntityOption[]>;
  listProjects(entityId: string): Promise<ProjectOption[]>;
  contextPreview(entityId: string | null, projectId: string | null): Promise<ContextPreview>;
}

function contextPreview(
  entityId: string | null,
  projectId: string | null,
): Promise<ContextPreview> {
  return contextApi.preview({
    entityId: entityId ?? undefined,
    projectId: projectId ?? undefined,
  });
}

export const turnEngine = createTurnEngine({
  store: useChatStore,
  fetch: trackedFetch,
  connection: () => {
    const { baseUrl, apiKey } = gatewayConnection();
    return { gatewayUrl: baseUrl, apiKey: apiKey ?? "" };
  },
  tools: () => mcpManager,
  skills: () => useSkills.getState().records,
  contextPreview,
  recordExecution: (record) => appendExecution(record),
});

export const appChatServices: ChatServices = {
  store: useChatStore,
  engine: turnEngine,
  listEntities: () => entitiesApi.list({ perPage: 100 }),
  listProjects: (id) => entitiesApi.projects(id),
  contextPreview,
};

export const ChatServicesContext = createContext<ChatServices>(appChatServices);

export function useChatServices(): ChatServices {
  return useContext(ChatServicesContext);
}
