import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { MarkdownView } from "./MarkdownView";
import { createMarkdown } from "../markdown/markdown";

afterEach(cleanup);

/** The rendered blocks without the wrappers the view adds around them. */
function unwrapped(root: Element): string {
  const clone = root.cloneNode(true) as Element;
  for (const wrapper of [...clone.querySelectorAll(".zl-md-group, .zl-md-block")])
    wrapper.replaceWith(...wrapper.childNodes);
  return clone.innerHTML;
}

describe("MarkdownView", () => {
  it("shows the same HTML as a full render while a long reply grows past many groups of blocks", () => {
    const reply = Array.from({ length: 240 }, (_, i) =>
      i % 3 === 0
        ? `## Part ${i}\n\n`
        : i % 3 === 1
          ? `- a ${i}\n- b *${i}*\n\n`
          : `Text [${i}](https://x.test/${i}) and \`c\`.\n\n`,
    ).join("");
    const md = createMarkdown();
    const { container, rerender } = render(<MarkdownView source="" />);
    for (let end = 7; end < reply.length; end += 7) {
      act(() => rerender(<MarkdownView source={reply.slice(0, end)} />));
    }
    act(() => rerender(<MarkdownView source={reply} />));
    const root = container.querySelector(".zl-md")!;
    expect(root.querySelectorAll(".zl-md-group").length).toBeGreaterThan(2);
    // The DOM serialiser writes void elements and entities its own way; compare through it.
    const expected = document.createElement("div");
    expected.innerHTML = md.render(reply);
    expect(unwrapped(root)).toBe(expected.innerHTML);
  });
});
