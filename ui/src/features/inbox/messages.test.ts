import { describe, expect, it } from "vitest";
import {
  countMessages,
  filterMessages,
  receivingAddress,
  senderDomains,
  type InboxMessage,
} from "./messages";

const message = (id: string, from: string, extra: Partial<InboxMessage> = {}): InboxMessage => ({
  id,
  from_email: from,
  to_email: "me@inbox.localhost",
  subject: `Subject ${id}`,
  preview: null,
  received_at: "2026-01-01T00:00:00.000Z",
  is_read: 0,
  is_starred: 0,
  is_archived: 0,
  ...extra,
});

describe("inbox list rules", () => {
  it.each([
    ["ann.lee@corp.example.com", "ann-lee-corp-example-com@inbox.localhost"],
    ["a@b@c.d", "a-b@c-d@inbox.localhost"],
    ["", ""],
    [null, ""],
  ])("derives the receiving address of %s", (email, address) => {
    expect(receivingAddress(email, "inbox.localhost")).toBe(address);
  });

  const list = [
    message("1", "x@Shop.example", { is_read: 1, preview: "Your order" }),
    message("2", "y@news.example", { is_starred: 1 }),
    message("3", "z@shop.example"),
  ];

  it.each([
    ["", "all", "all", ["1", "2", "3"]],
    ["ORDER", "all", "all", ["1"]],
    ["news.EXAMPLE", "all", "all", ["2"]],
    ["", "unread", "all", ["2", "3"]],
    ["", "starred", "all", ["2"]],
    ["", "all", "shop.example", ["1", "3"]],
    ["subject", "unread", "shop.example", ["3"]],
  ] as const)("search %j, %s, domain %s keeps %j", (search, read, domain, ids) => {
    expect(filterMessages(list, search, read, domain).map((m) => m.id)).toEqual(ids);
  });

  it("counts the whole list and lists sender domains in order", () => {
    expect(countMessages(list)).toEqual({ total: 3, unread: 2, starred: 1 });
    expect(senderDomains(list)).toEqual(["news.example", "shop.example"]);
  });
});
