import { errorMessage } from "./stream-reader";

// Enough for any explanation a person reads; a proxy's error page is cut.
export const ERROR_BODY_LIMIT = 4096;

async function readLimited(response: Response, limit: number): Promise<string> {
  if (!response.body) return "";
  const reader = response.body.getReader();
  const decoder = new TextDecoder("utf-8");
  let text = "";
  let bytes = 0;
  try {
    while (bytes < limit) {
      const { done, value } = await reader.read();
      if (done) return text + decoder.decode();
      const room = Math.min(value.length, limit - bytes);
      text += decoder.decode(value.subarray(0, room), { stream: true });
      bytes += room;
    }
  } finally {
    void reader.cancel().catch(() => {});
  }
  return text + decoder.decode() + "…";
}

/**
 * What the Gateway said about a refused request: the message of a JSON error
 * body, else its text. Empty when it said nothing or the body cannot be read.
 */
export async function readFailureMessage(response: Response): Promise<string> {
  let text: string;
  try {
    text = await readLimited(response, ERROR_BODY_LIMIT);
  } catch {
    return "";
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  return (errorMessage(parsed) ?? text).trim();
}
