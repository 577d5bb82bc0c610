import MarkdownIt from "markdown-it";
import { highlightCode } from "./highlight";

const SAFE_SCHEMES = new Set(["http", "https", "irc", "ircs", "mailto", "xmpp"]);

/** A link target is kept when it is relative or uses one of the safe schemes, in any case. */
export function isSafeUrl(url: string): boolean {
  const colon = url.indexOf(":");
  if (colon < 0) return true;
  const pathStart = url.search(/[/?#]/);
  if (pathStart >= 0 && pathStart < colon) return true;
  return SAFE_SCHEMES.has(url.slice(0, colon).toLowerCase());
}

function escapeHtml(text: string): string {
  return text.replace(
    /[&<>"]/g,
    (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]!,
  );
}

export interface MarkdownOptions {
  /** Highlight fenced code that names a language; off gives plain CommonMark output. */
  highlight?: boolean;
}

/**
 * CommonMark without extensions. Raw HTML comes out as text; unsafe link and
 * image targets become empty; links open in a new window.
 */
export function createMarkdown({ highlight = true }: MarkdownOptions = {}): MarkdownIt {
  const md = new MarkdownIt("commonmark", {
    html: false,
    highlight: highlight
      ? (code, lang) => {
          if (!lang) return "";
          const trimmed = code.replace(/\n$/, "");
          return highlightCode(trimmed, lang) ?? escapeHtml(trimmed);
        }
      : null,
  });
  // Links are always parsed so that an unsafe target can be emptied rather
  // than the whole link falling back to text with a live-looking URL.
  md.validateLink = () => true;

  const defaultLinkOpen =
    md.renderer.rules.link_open ??
    ((tokens, idx, options, _env, self) => self.renderToken(tokens, idx, options));
  md.renderer.rules.link_open = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    if (!isSafeUrl(token.attrGet("href") ?? "")) token.attrSet("href", "");
    token.attrSet("target", "_blank");
    token.attrSet("rel", "noopener noreferrer");
    return defaultLinkOpen(tokens, idx, options, env, self);
  };
  const defaultImage = md.renderer.rules.image!;
  md.renderer.rules.image = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    if (!isSafeUrl(token.attrGet("src") ?? "")) token.attrSet("src", "");
    return defaultImage(tokens, idx, options, env, self);
  };
  return md;
}
