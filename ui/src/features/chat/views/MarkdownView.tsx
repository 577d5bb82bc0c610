import { memo, useEffect, useMemo, useState } from "react";
import { onLanguageLoaded } from "../markdown/highlight";
import { IncrementalMarkdown } from "../markdown/incremental";
import { createMarkdown } from "../markdown/markdown";

const md = createMarkdown();

// Finished blocks go into groups of this many, so a long reply costs each
// frame a few groups rather than thousands of blocks, for React and layout.
const GROUP = 32;

const Block = memo(function Block({ html }: { html: string }) {
  return <div className="zl-md-block" dangerouslySetInnerHTML={{ __html: html }} />;
});

const sameBlocks = (a: { blocks: readonly string[] }, b: { blocks: readonly string[] }) =>
  a.blocks.length === b.blocks.length && a.blocks.every((html, i) => html === b.blocks[i]);

const Group = memo(function Group({ blocks }: { blocks: readonly string[] }) {
  return (
    <div className="zl-md-group">
      {blocks.map((html, i) => (
        <Block key={i} html={html} />
      ))}
    </div>
  );
}, sameBlocks);

/**
 * An assistant reply as Markdown. Finished blocks keep their DOM while the
 * reply grows; only the last block is rendered again for each piece.
 */
export function MarkdownView({ source }: { source: string }) {
  const renderer = useMemo(() => new IncrementalMarkdown(md), []);
  const [grammars, setGrammars] = useState(0);
  useEffect(
    () =>
      onLanguageLoaded(() => {
        renderer.reset();
        setGrammars((n) => n + 1);
      }),
    [renderer],
  );
  // `grammars` re-runs the render once code grammars arrive.
  const { blocks, tail } = useMemo(
    () => (void grammars, renderer.update(source)),
    [renderer, source, grammars],
  );
  const groups: (readonly string[])[] = [];
  for (let i = 0; i < blocks.length; i += GROUP) groups.push(blocks.slice(i, i + GROUP));
  return (
    <div className="zl-md">
      {groups.map((group, i) => (
        <Group key={i} blocks={group} />
      ))}
      {tail && <Block key="tail" html={tail} />}
    </div>
  );
}
