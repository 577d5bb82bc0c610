export type MessageRole = "user" | "assistant" | "system" | "tool";

export interface ToolCall {
  id: string;
  type: "function";
  function: { name: string; arguments: string };
}

export interface ToolResult {
  toolCallId: string;
  content: string;
  isError: boolean;
}

export interface Message {
  id: string;
  role: MessageRole;
  content: string;
  createdAt: string;
  isStreaming?: boolean;
  toolCalls?: ToolCall[];
  toolCallStatus?: "running" | "complete";
  toolResults?: ToolResult[];
  /** Set when the user stopped the reply before it finished. */
  stopped?: boolean;
  /** The Gateway's explanation when the reply failed or stopped short. */
  failure?: string;
  /** Set when the provider ended the reply before it was complete. */
  incomplete?: boolean;
}

export interface Conversation {
  id: string;
  title: string;
  messages: Message[];
  skillId: string | null;
  createdAt: string;
  updatedAt: string;
}
