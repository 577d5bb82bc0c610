import type MarkdownIt from "markdown-it";

const FINGERPRINT = 64;

type Env = { references?: Record<string, unknown> };

export interface RenderedMarkdown {
  /** HTML of the blocks that can no longer change; kept as the same strings while the source grows. */
  blocks: readonly string[];
  /** HTML of the last, still growing block. */
  tail: string;
}

function referenceCount(env: Env): number {
  return env.references ? Object.keys(env.references).length : 0;
}

function lineOffset(text: string, line: number): number {
  let offset = 0;
  for (let i = 0; i < line; i++) {
    const next = text.indexOf("\n", offset);
    if (next < 0) return text.length;
    offset = next + 1;
  }
  return offset;
}

/**
 * Renders a Markdown text that grows at its end. In CommonMark a top-level
 * block is closed for good once the next one starts, so only the last block
 * is parsed again on each update and the cost of a reply stays linear. The
 * one thing a later block changes in an earlier one is a link reference
 * definition; when one arrives the finished part is rendered again.
 */
export class IncrementalMarkdown {
  private source = "";
  private committedLength = 0;
  private blocks: string[] = [];
  private env: Env = {};

  constructor(private readonly md: MarkdownIt) {}

  reset(): void {
    this.source = "";
    this.committedLength = 0;
    this.blocks = [];
    this.env = {};
  }

  update(source: string): RenderedMarkdown {
    if (!this.extends(source)) this.reset();
    this.source = source;

    const tail = source.slice(this.committedLength);
    const tailEnv: Env = { references: { ...this.env.references } };
    const tokens = this.md.parse(tail, tailEnv);
    const starts: number[] = [];
    tokens.forEach((t, i) => {
      if (t.level === 0 && t.nesting !== -1 && t.map) starts.push(i);
    });

    // A block is final once a complete line has started the next one (a line
    // still being written may yet turn into its continuation, as "  2" does
    // into "  2. b" after a list). What lies between the two blocks (blank
    // lines, link reference definitions, which leave no tokens) waits one
    // block more: a definition's title may still arrive on its next line.
    const last = starts.length > 0 ? starts[starts.length - 1] : -1;
    const nextStarted = last >= 0 && tail.includes("\n", lineOffset(tail, tokens[last].map![0]));
    let rest = tokens;
    if (starts.length >= 2 && nextStarted) {
      this.commit(tail.slice(0, lineOffset(tail, tokens[starts[starts.length - 2]].map![1])));
      rest = tokens.slice(last);
    }
    const tailHtml = this.md.renderer.render(rest, this.md.options, tailEnv);

    if (this.blocks.length > 0 && referenceCount(tailEnv) > referenceCount(this.env)) {
      // A definition still at the very end may serve links in finished blocks.
      const finished = this.md.render(source.slice(0, this.committedLength), { ...tailEnv });
      return { blocks: [finished], tail: tailHtml };
    }
    return { blocks: this.blocks, tail: tailHtml };
  }

  /**
   * Whether `source` keeps the finished part. Comparing all of it on every
   * piece would make a long reply quadratic again, so only its last
   * characters are compared: a reply's text only grows while it streams, and
   * a text that replaces it (an error note, another message) differs there.
   */
  private extends(source: string): boolean {
    const end = this.committedLength;
    if (source.length < end) return false;
    const from = Math.max(0, end - FINGERPRINT);
    return source.slice(from, end) === this.source.slice(from, end);
  }

  private commit(chunk: string): void {
    const before = referenceCount(this.env);
    const env: Env = { references: { ...this.env.references } };
    const html = this.md.render(chunk, env);
    this.env = env;
    this.committedLength += chunk.length;
    if (referenceCount(env) > before && this.blocks.length > 0) {
      // Earlier blocks may use the new definition.
      this.blocks = [this.md.render(this.source.slice(0, this.committedLength), { ...env })];
    } else if (html) {
      this.blocks = [...this.blocks, html];
    }
  }
}
