// Inbox message records and the list rules: receiving address, search, read
// and domain filters, counts and the sender domains.

export interface InboxMessage {
  id: string;
  from_email: string;
  from_name?: string | null;
  to_email: string;
  subject: string;
  preview?: string | null;
  received_at: string;
  is_read: unknown;
  is_starred: unknown;
  is_archived: unknown;
  body_html?: string | null;
  body_text?: string | null;
  resend_id?: string | null;
}

export type ReadFilter = "all" | "unread" | "starred";

/** The address mail to this user arrives at; empty without an e-mail. */
export function receivingAddress(email: string | null | undefined, domain: string): string {
  if (!email) return "";
  return `${email.replace("@", "-").replaceAll(".", "-")}@${domain}`;
}

export function senderDomain(message: InboxMessage): string {
  const at = message.from_email.indexOf("@");
  return at < 0 ? "" : message.from_email.slice(at + 1).toLowerCase();
}

export function filterMessages(
  messages: InboxMessage[],
  search: string,
  readFilter: ReadFilter,
  domain: string,
): InboxMessage[] {
  const needle = search.toLowerCase();
  return messages.filter((message) => {
    const haystack = `${message.subject} ${message.from_email} ${message.preview ?? ""}`;
    if (needle && !haystack.toLowerCase().includes(needle)) return false;
    if (readFilter === "unread" && message.is_read) return false;
    if (readFilter === "starred" && !message.is_starred) return false;
    return domain === "all" || senderDomain(message) === domain;
  });
}

export function countMessages(messages: InboxMessage[]) {
  return {
    total: messages.length,
    unread: messages.filter((message) => !message.is_read).length,
    starred: messages.filter((message) => message.is_starred).length,
  };
}

export function senderDomains(messages: InboxMessage[]): string[] {
  return [...new Set(messages.map(senderDomain).filter(Boolean))].sort();
}
