import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { LazySlot, lazyNamed } from ".";

function Part() {
  return <p>the part</p>;
}

describe("LazySlot", () => {
  afterEach(cleanup);

  test.each([
    {
      name: "a note in its place",
      failed: undefined,
      shown: /could not be loaded \(fetch failed\)/,
    },
    { name: "what the caller gives", failed: <p>plain text</p>, shown: /plain text/ },
  ])("a part whose file fails to load shows $name; the rest stays", async ({ failed, shown }) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const Missing = lazyNamed(
      (): Promise<{ Part: typeof Part }> => Promise.reject(new Error("fetch failed")),
      "Part",
    );
    render(
      <>
        <p>the rest</p>
        <LazySlot loading={<p>loading</p>} failed={failed}>
          <Missing />
        </LazySlot>
      </>,
    );
    expect(screen.getByText("loading")).toBeTruthy();
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(screen.getByText("the rest")).toBeTruthy();
    error.mockRestore();
  });

  test("a part that loads replaces the loading state", async () => {
    const Loaded = lazyNamed(() => Promise.resolve({ Part }), "Part");
    render(
      <LazySlot loading={<p>loading</p>}>
        <Loaded />
      </LazySlot>,
    );
    expect(await screen.findByText("the part")).toBeTruthy();
    expect(screen.queryByText("loading")).toBeNull();
  });
});
