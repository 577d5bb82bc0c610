const DATA_PREFIX = "data: ";
const END_MARKER = "[DONE]";

/**
 * Reads an OpenAI-style Server-Sent Events body piece by piece and hands on
 * each non-empty `choices[0].delta.content`. Pieces may split lines and
 * multi-byte characters anywhere; a line still open when the body ends is
 * dropped, since the server never finished it.
 */
export class StreamReader {
  private readonly decoder = new TextDecoder("utf-8");
  private buffer = "";

  constructor(private readonly onText: (text: string) => void) {}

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
      const text = deltaText(data);
      if (text) this.onText(text);
    }
  }

  finish(): void {
    this.decoder.decode();
    this.buffer = "";
  }
}

function deltaText(data: string): string | undefined {
  let event: unknown;
  try {
    event = JSON.parse(data);
  } catch {
    return undefined;
  }
  const content = (event as { choices?: { delta?: { content?: unknown } }[] } | null)?.choices?.[0]
    ?.delta?.content;
  return typeof content === "string" && content !== "" ? content : undefined;
}
