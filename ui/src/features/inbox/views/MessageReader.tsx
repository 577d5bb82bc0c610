import { Archive } from "lucide-react";
import { Button } from "../../../components";
import { relativeTime } from "../../../components/relative-time";
import type { InboxMessage } from "../messages";
import { MailFrame } from "./MailFrame";

function Body({ message }: { message: InboxMessage }) {
  const html = message.body_html?.trim();
  if (html) return <MailFrame key={message.id} html={message.body_html!} />;
  const text = message.body_text?.trim() || message.preview?.trim();
  if (text) return <div className="inbox-text">{text}</div>;
  return (
    <div className="inbox-missing">
      <strong>Email body not available</strong>
      <p>
        The body for this email was not stored when it was received. This has been fixed for new
        incoming emails.
      </p>
      <p>
        Deploy the API update (<code>cd apps/api && wrangler deploy</code>) to enable automatic body
        backfill when viewing old emails.
      </p>
    </div>
  );
}

export function MessageReader({
  message,
  onToggleArchived,
}: {
  message: InboxMessage | null;
  onToggleArchived(id: string): void;
}) {
  if (!message)
    return <section className="inbox-reader inbox-none">Select a message to read</section>;
  const sender = message.from_name || message.from_email;
  const action = message.is_archived ? "Unarchive" : "Archive";
  return (
    <section className="inbox-reader" aria-label="Message">
      <div className="inbox-reader-title">
        <h2>{message.subject}</h2>
        <Button
          variant="ghost"
          size="sm"
          title={action}
          onClick={() => onToggleArchived(message.id)}
        >
          <Archive size={14} /> {action}
        </Button>
      </div>
      <div className="inbox-from">
        <span className="inbox-avatar">{sender.charAt(0).toUpperCase()}</span>
        <div>
          <div className="inbox-from-name">{sender}</div>
          <div className="inbox-from-route">
            {message.from_email} → {message.to_email}
          </div>
        </div>
        <span className="inbox-time">{relativeTime(message.received_at)}</span>
      </div>
      <Body message={message} />
    </section>
  );
}
