import MarkdownIt from "markdown-it";
import { describe, expect, it, vi } from "vitest";
import spec from "commonmark-spec";
import { loadLanguage, onLanguageLoaded } from "./highlight";
import { createMarkdown, isSafeUrl } from "./markdown";

const examples = spec.tests.map((e) => ({
  ...e,
  markdown: e.markdown.replace(/→/g, "\t"),
  html: e.html.replace(/→/g, "\t"),
}));

const plain = createMarkdown({ highlight: false });
// Only used to tell which examples hold raw HTML according to a CommonMark parser.
const withHtml = new MarkdownIt("commonmark", { html: true });

function hasRawHtml(markdown: string): boolean {
  const walk = (tokens: ReturnType<MarkdownIt["parse"]>): boolean =>
    tokens.some(
      (t) =>
        t.type === "html_block" ||
        t.type === "html_inline" ||
        (t.children ? walk(t.children) : false),
    );
  return walk(withHtml.parse(markdown, {}));
}

/** Whitespace next to block tags does not matter, as in the reference test runner. */
function normalize(html: string): string {
  return html.replace(/\s*(<\/?(?:blockquote|ul|ol|li|p|pre|h[1-6]|hr)\b[^>]*>)\s*/g, "$1");
}

const NEW_WINDOW = ' target="_blank" rel="noopener noreferrer"';
const MARKDOWN_TAGS = new Set(
  "p em strong a img code pre ul ol li h1 h2 h3 h4 h5 h6 blockquote hr br".split(" "),
);

/** The reference output with unsafe link and image targets emptied. */
function expectedWithLinkRule(html: string): string {
  return html.replace(/(href|src)="([^"]*)"/g, (all, attr: string, url: string) => {
    const decoded = url.replace(/&amp;/g, "&");
    return isSafeUrl(decoded) ? all : `${attr}=""`;
  });
}

describe("CommonMark examples", () => {
  it.each(
    examples.filter((e) => !hasRawHtml(e.markdown)).map((e) => [e.number, e.section, e] as const),
  )("example %i (%s) renders as the reference", (_n, _s, example) => {
    const ours = plain.render(example.markdown).replaceAll(NEW_WINDOW, "");
    expect(normalize(ours)).toBe(normalize(expectedWithLinkRule(example.html)));
  });

  it.each(
    examples.filter((e) => hasRawHtml(e.markdown)).map((e) => [e.number, e.section, e] as const),
  )("example %i (%s) shows its raw HTML as text", (_n, _s, example) => {
    const ours = plain.render(example.markdown);
    const tags = [...ours.matchAll(/<\/?([a-zA-Z][a-zA-Z0-9-]*)/g)].map((m) => m[1].toLowerCase());
    expect(tags.filter((t) => !MARKDOWN_TAGS.has(t))).toEqual([]);
  });
});

describe("hostile input", () => {
  const md = createMarkdown();
  it.each<[string, string]>([
    [
      "[x](javascript:alert(1))",
      '<p><a href="" target="_blank" rel="noopener noreferrer">x</a></p>\n',
    ],
    [
      "[x](JaVaScRiPt:alert(1))",
      '<p><a href="" target="_blank" rel="noopener noreferrer">x</a></p>\n',
    ],
    ["[x](vbscript:msgbox)", '<p><a href="" target="_blank" rel="noopener noreferrer">x</a></p>\n'],
    ["[x](VBSCRIPT:msgbox)", '<p><a href="" target="_blank" rel="noopener noreferrer">x</a></p>\n'],
    [
      "[x](data:text/html;base64,PHNjcmlwdD4=)",
      '<p><a href="" target="_blank" rel="noopener noreferrer">x</a></p>\n',
    ],
    [
      "[x](javascript&#58;alert(1))",
      '<p><a href="" target="_blank" rel="noopener noreferrer">x</a></p>\n',
    ],
    [
      "[x](<java\tscript:alert(1)>)",
      '<p><a href="" target="_blank" rel="noopener noreferrer">x</a></p>\n',
    ],
    [
      "<javascript:alert(1)>",
      '<p><a href="" target="_blank" rel="noopener noreferrer">javascript:alert(1)</a></p>\n',
    ],
    [
      "[r]\n\n[r]: DATA:text/html,x",
      '<p><a href="" target="_blank" rel="noopener noreferrer">r</a></p>\n',
    ],
    ["![i](javascript:alert(1))", '<p><img src="" alt="i" /></p>\n'],
    ["<script>alert(1)</script>", "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>\n"],
    ['<img src=x onerror="alert(1)">', "<p>&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</p>\n"],
    [
      "<div onclick=alert(1)>\n\nhi\n</div>",
      "<p>&lt;div onclick=alert(1)&gt;</p>\n<p>hi\n&lt;/div&gt;</p>\n",
    ],
    ["&lt;b&gt; &#x3C;i&#x3E; &amp;", "<p>&lt;b&gt; &lt;i&gt; &amp;</p>\n"],
    [
      '[x](http://a "t\\" onmouseover=\\"alert(1)")',
      '<p><a href="http://a" title="t&quot; onmouseover=&quot;alert(1)" target="_blank" rel="noopener noreferrer">x</a></p>\n',
    ],
    [
      "```js\n</code><script>x</script>\n```",
      '<pre><code class="language-js">&lt;/code&gt;&lt;script&gt;x&lt;/script&gt;</code></pre>\n',
    ],
    [
      '```"><img src=x onerror=alert(1)>\nx\n```',
      '<pre><code class="language-&quot;&gt;&lt;img">x</code></pre>\n',
    ],
  ])("%j", (input, html) => {
    expect(md.render(input)).toBe(html);
  });

  it.each<[string, boolean]>([
    ["https://example.com", true],
    ["HTTP://EXAMPLE.COM", true],
    ["IrCs://irc.example.net/room", true],
    ["mailto:a@b.c", true],
    ["XMPP:user@host", true],
    ["relative/path:with-colon", true],
    ["?q=a:b", true],
    ["#frag", true],
    ["", true],
    ["javascript:x", false],
    ["file:///etc/passwd", false],
    ["ftp://x", false],
    ["zenlark://app/index.html", false],
  ])("isSafeUrl(%j) is %s", (url, safe) => expect(isSafeUrl(url)).toBe(safe));
});

describe("code highlighting", () => {
  it("highlights a fenced block once its grammar has loaded, and leaves other code plain", async () => {
    const md = createMarkdown();
    const loaded = vi.fn();
    const off = onLanguageLoaded(loaded);
    const fence = "```TS\nconst a = 1;\n```";
    // Until the grammar arrives the code shows as escaped text, trailing line feed dropped.
    expect(md.render(fence)).toBe('<pre><code class="language-TS">const a = 1;</code></pre>\n');
    await loadLanguage("ts");
    off();
    expect(loaded).toHaveBeenCalled();
    expect(md.render(fence)).toBe(
      '<pre><code class="language-TS"><span class="hljs-keyword">const</span> a = <span class="hljs-number">1</span>;</code></pre>\n',
    );
    expect(md.render("```nosuchlang\n<b>\n```")).toBe(
      '<pre><code class="language-nosuchlang">&lt;b&gt;</code></pre>\n',
    );
    expect(md.render("```\nplain\n```")).toBe("<pre><code>plain\n</code></pre>\n");
  });
});
