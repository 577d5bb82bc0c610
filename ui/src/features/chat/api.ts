import { endpoint } from "../../platform/gateway/resource";

/** The turn engine streams replies from here with `fetch` (OpenAI chat-completions format). */
export const completions = endpoint("POST", "/v1/chat/completions");
