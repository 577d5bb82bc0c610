import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { useTabsStore } from "../../../app/tabs-store";
import { createFakeHost, type FakeHost } from "../../../platform/testing/fake-host";
import { useLinks } from "../store";
import { LinksNavList } from "./LinksNavList";
import { WebTab } from "./WebTab";

const URL = "https://wiki.example.com/start";

beforeEach(() => {
  localStorage.clear();
  useLinks.setState({ links: [] });
  useTabsStore.setState({ tabs: useTabsStore.getInitialState().tabs, activeTabId: "tab-0" });
});
afterEach(cleanup);

test("links added through the dialog open a new web tab at every click and can be removed", async () => {
  const user = userEvent.setup();
  render(<LinksNavList filter="" />);
  await user.click(screen.getByRole("button", { name: "Add link" }));
  const add = screen.getByRole("button", { name: "Add Link" });
  expect(document.activeElement).toBe(screen.getByLabelText("Title"));
  await user.type(screen.getByLabelText("Title"), "  Wiki ");
  expect(add.hasAttribute("disabled")).toBe(true);
  await user.type(screen.getByLabelText("URL"), "   {Enter}");
  expect(useLinks.getState().links).toEqual([]);
  await user.type(screen.getByLabelText("URL"), " wiki.example.com/start {Enter}");
  expect(screen.queryByRole("dialog")).toBeNull();
  const [link] = useLinks.getState().links;
  expect(link).toMatchObject({ title: "Wiki", url: URL });

  await user.click(screen.getByRole("button", { name: "Wiki" }));
  await user.click(screen.getByRole("button", { name: "Wiki" }));
  const webTabs = useTabsStore.getState().tabs.filter((t) => t.type === "webview");
  expect(webTabs.map((t) => [t.title, t.closable, t.data])).toEqual([
    ["Wiki", true, { url: URL, linkId: link.id }],
    ["Wiki", true, { url: URL, linkId: link.id }],
  ]);

  await user.click(screen.getByRole("button", { name: "Remove Wiki" }));
  expect(screen.queryByRole("button", { name: "Wiki" })).toBeNull();
  expect(useTabsStore.getState().tabs.filter((t) => t.type === "webview")).toHaveLength(2);

  // The dialog opens empty again after an add.
  await user.click(screen.getByRole("button", { name: "Add link" }));
  expect((screen.getByLabelText("Title") as HTMLInputElement).value).toBe("");
});

test("without the host, only the active web tab shows its page in an inline frame", () => {
  const { rerender } = render(<WebTab tabId="tab-1" url={URL} title="Wiki" active />);
  const frame = screen.getByTitle("Wiki");
  expect(frame.getAttribute("src")).toBe(URL);
  expect(frame.getAttribute("sandbox")).toBe(
    "allow-same-origin allow-scripts allow-popups allow-forms allow-top-navigation",
  );
  expect(screen.getByRole("link", { name: "Open" }).getAttribute("target")).toBe("_blank");
  rerender(<WebTab tabId="tab-1" url={URL} title="Wiki" active={false} />);
  expect(screen.queryByTitle("Wiki")).toBeNull();
});

describe("with the host", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = createFakeHost();
    host.install();
  });
  afterEach(() => host.uninstall());

  const calls = (command: string) =>
    host.calls.filter((c) => c.command === `plugin:webview|${command}`);

  test("a create the host refuses shows the error and a way out to the browser", async () => {
    host.failing.set("plugin:webview|create_webview", "cannot show file:///etc/passwd");
    render(<WebTab tabId="tab-1" url={URL} title="Wiki" active />);
    expect(screen.getByText("Embedding Wiki...")).toBeTruthy();
    await screen.findByText("Webview Error");
    expect(screen.getByText('Error: "cannot show file:///etc/passwd"')).toBeTruthy();
    expect(screen.getByRole("link", { name: "Open in browser instead" }).getAttribute("href")).toBe(
      URL,
    );
    const [create] = calls("create_webview");
    expect(create.args).toMatchObject({
      windowLabel: "main",
      options: { url: URL, x: -10000, y: -10000, width: 800, height: 600 },
    });
  });

  test("a tab closed while its web view is being created still closes that web view", async () => {
    host.hold = true;
    const { unmount } = render(<WebTab tabId="tab-1" url={URL} title="Wiki" active={false} />);
    await waitFor(() => expect(calls("create_webview")).toHaveLength(1));
    unmount();
    host.hold = false;
    await act(async () => host.release());
    const label = (calls("create_webview")[0].args.options as { label: string }).label;
    await waitFor(() => expect(calls("webview_close").map((c) => c.args)).toEqual([{ label }]));
  });
});
