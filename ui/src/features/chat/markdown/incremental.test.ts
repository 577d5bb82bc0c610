import { describe, expect, it } from "vitest";
import spec from "commonmark-spec";
import { IncrementalMarkdown } from "./incremental";
import { createMarkdown } from "./markdown";

const md = createMarkdown({ highlight: false });
const joined = (r: { blocks: readonly string[]; tail: string }) => r.blocks.join("") + r.tail;

const REPLY = `# Plan

Some *intro* text
over two lines.

- one
- two

  still two
- three

1. first
2. second

\`\`\`ts
const a = 1;

const b = 2;
\`\`\`

> quoted
continued lazily

    indented code

    more of it

Setext heading
--------------

***

Final [link](https://example.com) and \`code\`.
`;

describe("IncrementalMarkdown", () => {
  it("matches a full render after every appended character", () => {
    const inc = new IncrementalMarkdown(md);
    for (let i = 1; i <= REPLY.length; i++) {
      const prefix = REPLY.slice(0, i);
      expect(joined(inc.update(prefix)), `after ${JSON.stringify(prefix.slice(-20))}`).toBe(
        md.render(prefix),
      );
    }
  });

  it("keeps finished blocks as they were while the tail grows", () => {
    const inc = new IncrementalMarkdown(md);
    // The heading is final only once a whole line has started the paragraph.
    expect(inc.update("# Title\n\npara").blocks).toEqual([]);
    const first = inc.update("# Title\n\npara\n");
    expect(first.blocks).toEqual(["<h1>Title</h1>\n"]);
    const second = inc.update("# Title\n\npara\ngoes on");
    expect(second.blocks[0]).toBe(first.blocks[0]);
    expect(second.tail).toBe("<p>para\ngoes on</p>\n");
  });

  it("renders every CommonMark example as a full render would, at every character", () => {
    for (const example of spec.tests) {
      const text = example.markdown.replace(/→/g, "\t");
      const inc = new IncrementalMarkdown(md);
      for (let i = 1; i <= text.length; i++) {
        const prefix = text.slice(0, i);
        expect(joined(inc.update(prefix)), JSON.stringify(prefix)).toBe(md.render(prefix));
      }
    }
  });

  it("re-renders finished links when a later reference definition arrives", () => {
    const inc = new IncrementalMarkdown(md);
    const text = "See [docs].\n\nMore.\n\n[docs]: https://example.com/docs\n\nEnd.\n";
    let last = inc.update("");
    for (let i = 1; i <= text.length; i++) last = inc.update(text.slice(0, i));
    expect(joined(last)).toBe(md.render(text));
    expect(joined(last)).toContain('href="https://example.com/docs"');
  });

  it("starts over when the text is replaced rather than appended to", () => {
    const inc = new IncrementalMarkdown(md);
    inc.update("# One\n\ntwo");
    expect(joined(inc.update("other\n\ntext"))).toBe(md.render("other\n\ntext"));
  });
});
