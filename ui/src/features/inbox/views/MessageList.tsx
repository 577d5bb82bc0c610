import { Archive, Inbox as InboxIcon, RefreshCw } from "lucide-react";
import { useState } from "react";
import { Badge, SearchInput, Select } from "../../../components";
import { relativeTime } from "../../../components/relative-time";
import { countMessages, filterMessages, senderDomains, type ReadFilter } from "../messages";
import type { useInbox } from "../use-inbox";

type Inbox = ReturnType<typeof useInbox>;

function Header({ inbox, unread }: { inbox: Inbox; unread: number }) {
  const switchLabel = inbox.archiveMode ? "Back to inbox" : "View archived";
  return (
    <div className="inbox-header">
      <h2>{inbox.archiveMode ? "Archived" : "Inbox"}</h2>
      {!inbox.archiveMode && unread > 0 && <Badge variant="accent">{unread}</Badge>}
      <span className="inbox-spacer" />
      <button
        className="inbox-icon"
        title={switchLabel}
        aria-label={switchLabel}
        onClick={inbox.switchMode}
      >
        {inbox.archiveMode ? <InboxIcon size={16} /> : <Archive size={16} />}
      </button>
      <button
        className={`inbox-icon${inbox.refreshing ? " spinning" : ""}`}
        title="Refresh inbox"
        aria-label="Refresh inbox"
        disabled={inbox.refreshing}
        onClick={() => void inbox.refresh()}
      >
        <RefreshCw size={16} />
      </button>
    </div>
  );
}

function Filters({ inbox }: { inbox: Inbox }) {
  const counts = countMessages(inbox.messages);
  const domains = senderDomains(inbox.messages);
  const chips: [ReadFilter, string][] = [
    ["all", `All ${counts.total}`],
    ["unread", `Unread ${counts.unread}`],
    ["starred", `★ ${counts.starred}`],
  ];
  return (
    <div className="inbox-filters">
      {chips.map(([value, label]) => (
        <button
          key={value}
          className={`inbox-chip${inbox.readFilter === value ? " active" : ""}`}
          aria-pressed={inbox.readFilter === value}
          onClick={() => inbox.setReadFilter(value)}
        >
          {label}
        </button>
      ))}
      {domains.length >= 2 && (
        <span title="Filter by sender domain: all mail from one company's domain stands in for an entity">
          <Select
            aria-label="Sender domain"
            value={inbox.domain}
            onChange={(event) => inbox.setDomain(event.target.value)}
            options={[
              { value: "all", label: "All domains" },
              ...domains.map((d) => ({ value: d, label: `@${d}` })),
            ]}
          />
        </span>
      )}
    </div>
  );
}

function AddressBox({ address }: { address: string }) {
  const [copied, setCopied] = useState(false);
  const copy = () => {
    void navigator.clipboard?.writeText(address).then(() => {
      setCopied(true);
      setTimeout(() => setCopied(false), 1500);
    });
  };
  return (
    <div className="inbox-address">
      <div className="inbox-caption">Your inbox address</div>
      <button className="inbox-address-text" title="Click to copy" onClick={copy}>
        {address}
      </button>
      {copied && <span className="inbox-copied">Copied!</span>}
    </div>
  );
}

export function MessageList({ inbox, address }: { inbox: Inbox; address: string }) {
  const visible = filterMessages(inbox.messages, inbox.search, inbox.readFilter, inbox.domain);
  const empty = inbox.loading
    ? "Loading..."
    : inbox.archiveMode
      ? "No archived messages"
      : "No messages yet";
  return (
    <aside className="inbox-column">
      <Header inbox={inbox} unread={countMessages(inbox.messages).unread} />
      <SearchInput
        placeholder="Search messages..."
        value={inbox.search}
        onChange={inbox.setSearch}
        onClear={() => inbox.setSearch("")}
      />
      <Filters inbox={inbox} />
      {!inbox.archiveMode && <AddressBox address={address} />}
      <ul className="inbox-list" aria-label="Messages">
        {visible.length === 0 && <li className="inbox-empty">{empty}</li>}
        {visible.map((message) => (
          <li
            key={message.id}
            className={`inbox-row${message.is_read ? "" : " unread"}${
              inbox.selected?.id === message.id ? " selected" : ""
            }`}
            onClick={() => void inbox.open(message.id)}
          >
            <div className="inbox-row-top">
              {!message.is_read && <span className="inbox-dot" aria-label="Unread" />}
              <span className="inbox-sender">{message.from_name || message.from_email}</span>
              <span className="inbox-time">{relativeTime(message.received_at)}</span>
            </div>
            <div className="inbox-subject">{message.subject}</div>
            {message.preview && <div className="inbox-preview">{message.preview}</div>}
          </li>
        ))}
      </ul>
    </aside>
  );
}
