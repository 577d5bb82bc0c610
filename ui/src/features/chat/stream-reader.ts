const DATA_PREFIX = "data: ";
const END_MARKER = "[DONE]";

/**
 * Reads an OpenAI-style Server-Sent Events body piece by piece and hands on
 * each non-empty `choices[0].delta.content`, and the message of an error
 * event (the Gateway's way of saying the provider stopped short). Pieces may
 * split lines and multi-byte characters anywhere; a line still open when the
 * body ends is dropped, since the server never finished it.
 */
export class StreamReader {
  private readonly decoder = new TextDecoder("utf-8");
  private buffer = "";

  constructor(
    private readonly onText: (text: string) => void,
    private readonly onError: (message: string) => void = () => {},
  ) {}

  push(piece: Uint8Array): void {
    this.buffer += this.decoder.decode(piece, { stream: true });
    const lines = this.buffer.split("\n");
    this.buffer = lines.pop() ?? "";
    for (const raw of lines) {
      const line = raw.trim();
      if (!line.startsWith(DATA_PREFIX)) continue;
      const data = line.slice(DATA_PREFIX.length);
      // The end marker closes this piece; a later piece is still read.
      if (data === END_MARKER) return;
      const event = parseEvent(data);
      const text = deltaText(event);
      if (text) this.onText(text);
      const failure = errorMessage(event);
      if (failure !== undefined) this.onError(failure);
    }
  }

  finish(): void {
    this.decoder.decode();
    this.buffer = "";
  }
}

function parseEvent(data: string): unknown {
  try {
    return JSON.parse(data);
  } catch {
    return undefined;
  }
}

function deltaText(event: unknown): string | undefined {
  const content = (event as { choices?: { delta?: { content?: unknown } }[] } | null)?.choices?.[0]
    ?.delta?.content;
  return typeof content === "string" && content !== "" ? content : undefined;
}

const UNNAMED_FAILURE = "The stream ended with an error.";

/** The text of `{"error": {"message": …}}` or `{"error": "…"}`; undefined when no error. */
export function errorMessage(event: unknown): string | undefined {
  if (!event || typeof event !== "object" || !("error" in event)) return undefined;
  const error = (event as { error: unknown }).error;
  // Some compatible servers put `"error": null` on every ordinary piece.
  if (error === null || error === undefined) return undefined;
  if (typeof error === "string" && error) return error;
  const message = (error as { message?: unknown }).message;
  return typeof message === "string" && message ? message : UNNAMED_FAILURE;
}
