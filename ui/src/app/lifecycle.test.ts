import { expect, test, vi } from "vitest";
import { endSignedIn, onSignedIn, runSignedInDuties } from "./lifecycle";

test("a duty registered once signed in runs at once; after sign-out it waits for the next sign-in", () => {
  const early = vi.fn();
  const late = vi.fn();
  const afterSignOut = vi.fn();
  const stops = [onSignedIn(early)];
  runSignedInDuties();
  stops.push(onSignedIn(late));
  expect([early, late].map((duty) => duty.mock.calls.length)).toEqual([1, 1]);
  endSignedIn();
  stops.push(onSignedIn(afterSignOut));
  expect(afterSignOut).not.toHaveBeenCalled();
  runSignedInDuties();
  expect([early, late, afterSignOut].map((duty) => duty.mock.calls.length)).toEqual([2, 2, 1]);
  stops.forEach((stop) => stop());
  endSignedIn();
});
