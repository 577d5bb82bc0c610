import { endpoint } from "../../platform/gateway/resource";

/** The turn engine streams replies from here with `fetch` (OpenAI chat-completions format). */
export const completions = endpoint("POST", "/v1/chat/completions");

/** The models the Gateway routes, OpenAI list format plus its `routing` member; read raw. */
export const modelList = endpoint("GET", "/v1/models");
