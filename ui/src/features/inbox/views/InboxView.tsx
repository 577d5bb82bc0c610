import { useEffect, useState } from "react";
import { DEFAULT_INBOX_DOMAIN, fetchInboxIdentity, type InboxIdentity } from "../api";
import { receivingAddress } from "../messages";
import { useInbox } from "../use-inbox";
import { MessageList } from "./MessageList";
import { MessageReader } from "./MessageReader";
import "./inbox.css";

export function InboxView() {
  const inbox = useInbox();
  const [identity, setIdentity] = useState<InboxIdentity>({
    email: "",
    domain: DEFAULT_INBOX_DOMAIN,
  });
  useEffect(() => {
    void fetchInboxIdentity().then(setIdentity);
  }, []);
  return (
    <div className="inbox-view">
      <MessageList inbox={inbox} address={receivingAddress(identity.email, identity.domain)} />
      <MessageReader
        message={inbox.selected}
        onToggleArchived={(id) => void inbox.toggleArchived(id)}
      />
    </div>
  );
}
