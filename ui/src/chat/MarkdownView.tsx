import { memo, useEffect, useMemo, useRef, useState } from "react";
import { onLanguageLoaded } from "./markdown/highlight";
import { IncrementalMarkdown } from "./markdown/incremental";
import { createMarkdown } from "./markdown/markdown";

const md = createMarkdown();

const Block = memo(function Block({ html }: { html: string }) {
  return <div className="zl-md-block" dangerouslySetInnerHTML={{ __html: html }} />;
});

/**
 * The value as of the last animation frame. Pieces of a reply arrive faster
 * than the screen refreshes; rendering each of them would only be thrown away.
 * The first value shows at once, each later one at the next frame.
 */
function useOncePerFrame(value: string): string {
  const [shown, setShown] = useState(value);
  const frame = useRef(0);
  const latest = useRef(value);
  useEffect(() => {
    latest.current = value;
  });
  useEffect(() => {
    if (value === shown || frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      setShown(latest.current);
    });
  }, [value, shown]);
  useEffect(() => () => cancelAnimationFrame(frame.current), []);
  return shown;
}

/**
 * An assistant reply as Markdown. Finished blocks keep their DOM while the
 * reply grows; only the last block is rendered again for each piece.
 */
export function MarkdownView({ source: latest }: { source: string }) {
  const source = useOncePerFrame(latest);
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
