import { memo, useEffect, useMemo, useState } from "react";
import { onLanguageLoaded } from "./markdown/highlight";
import { IncrementalMarkdown } from "./markdown/incremental";
import { createMarkdown } from "./markdown/markdown";

const md = createMarkdown();

const Block = memo(function Block({ html }: { html: string }) {
  return <div className="zl-md-block" dangerouslySetInnerHTML={{ __html: html }} />;
});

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
  return (
    <div className="zl-md">
      {blocks.map((html, i) => (
        <Block key={i} html={html} />
      ))}
      {tail && <Block key="tail" html={tail} />}
    </div>
  );
}
