// The title bar's Edit menu acts on the text the user was in, with real
// pointer clicks in the real window: a press on the menu must not take the focus.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startGateway, type RunningGateway } from "../harness/gateway";
import { startHostWindow, type HostWindow } from "../harness/host-window";
import { clickText, signIn, waitForInterface } from "./frame-steps";

let gateway: RunningGateway;
let host: HostWindow;

beforeAll(async () => {
  gateway = await startGateway();
  host = await startHostWindow({ env: { ZENLARK_GATEWAY_URL: gateway.url } });
});
afterAll(async () => {
  await host?.close();
  await gateway?.stop();
});

const COMPOSER = '[aria-label="Message"]';
const EDIT_MENU = '[role="menubar"] .zl-menubar-entry:nth-child(2) > button';
const editItem = (label: string) =>
  host.execute<void>(
    `const item = [...document.querySelectorAll('.zl-menubar-menu [role="menuitem"]')]
       .findIndex((e) => e.textContent.trim().startsWith(arguments[0]));
     if (item < 0) throw new Error("no Edit item " + arguments[0]);
     document.querySelectorAll('.zl-menubar-menu [role="menuitem"]')[item].dataset.pick = "";`,
    [label],
  );

async function chooseFromEditMenu(label: string): Promise<void> {
  await host.click(EDIT_MENU);
  await editItem(label);
  await host.click("[data-pick]");
}

it("copies from a chat message and pastes into the composer through the Edit menu", async () => {
  await waitForInterface(host);
  await signIn(host, gateway);
  // Without a keyring the interface says so; that notice is not under test here.
  await host.execute<void>(
    `for (const b of document.querySelectorAll('.zl-storage-notice [aria-label="Dismiss"]')) b.click();`,
  );
  await clickText(host, "menuitem", "File");
  await clickText(host, "menuitem", "New Tab");
  await expect
    .poll(() => host.execute<boolean>(`return !!document.querySelector(arguments[0])`, [COMPOSER]))
    .toBe(true);
  const said = "Paste me through the menu";
  await host.execute<void>(
    `const input = document.querySelector(arguments[0]);
     const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
     set.call(input, arguments[1]);
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    [COMPOSER, said],
  );
  await host.click('[aria-label="Send message"]');
  await expect
    .poll(() =>
      host.execute<string | undefined>(
        "return document.querySelector('.zl-chat-bubble-user .zl-chat-plain')?.textContent",
      ),
    )
    .toBe(said);

  await host.execute<void>(
    `const text = document.querySelector('.zl-chat-bubble-user .zl-chat-plain');
     const range = document.createRange();
     range.selectNodeContents(text);
     const selection = window.getSelection();
     selection.removeAllRanges();
     selection.addRange(range);`,
  );
  await chooseFromEditMenu("Copy");

  await host.click(COMPOSER);
  await host.click(EDIT_MENU);
  expect(
    await host.execute<string>("return document.activeElement.getAttribute('aria-label')"),
  ).toBe("Message");
  await editItem("Paste");
  await host.click("[data-pick]");
  await expect
    .poll(() =>
      host.execute<string>(`return document.querySelector(arguments[0]).value`, [COMPOSER]),
    )
    .toBe(said);

  await chooseFromEditMenu("Select All");
  expect(
    await host.execute<number[]>(
      "const el = document.activeElement; return [el.selectionStart, el.selectionEnd];",
    ),
  ).toEqual([0, said.length]);
});
