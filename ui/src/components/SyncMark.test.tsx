import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { SyncState } from "../records/sync-state";
import { SyncMark } from "./SyncMark";

describe("SyncMark", () => {
  it.each<[string, SyncState | undefined]>([
    ["a record with no state", undefined],
    ["a synced record", { status: "synced" }],
    ["a pending record", { status: "pending" }],
  ])("shows nothing for %s", (_name, sync) => {
    const { container } = render(<SyncMark sync={sync} onRetry={() => undefined} />);
    expect(container.innerHTML).toBe("");
  });

  it("offers a retry on a failed record and carries the error as tooltip and description", async () => {
    const onRetry = vi.fn();
    const onRowClick = vi.fn();
    const error = "API Error 503: upstream down";
    render(
      <div onClick={onRowClick}>
        <SyncMark sync={{ status: "failed", write: "update", error }} onRetry={onRetry} />
      </div>,
    );
    const button = screen.getByRole("button", { name: "retry", description: error });
    const mark = screen.getByTitle(error);
    expect(mark.textContent).toMatch(/^not saved — retry/);
    expect(mark.contains(button)).toBe(true);

    await userEvent.click(button);
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(onRowClick).not.toHaveBeenCalled();
  });
});
