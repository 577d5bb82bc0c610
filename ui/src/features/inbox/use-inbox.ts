// The Inbox view's state and its rules: loading on every input change, the
// 30-second poll, refresh, opening, archiving and switching to the archive.
import { useCallback, useEffect, useState } from "react";
import { gatewayConnection } from "../../platform/gateway/client";
import { fetchInbox, fetchMessage, moveMessage } from "./api";
import type { InboxMessage, ReadFilter } from "./messages";

export const POLL_MS = 30_000;

function summary(message: InboxMessage) {
  return {
    id: message.id,
    subject: message.subject,
    has_body_text: Boolean(message.body_text),
    body_text_len: message.body_text?.length ?? 0,
    has_body_html: Boolean(message.body_html),
    body_html_len: message.body_html?.length ?? 0,
    resend_id: message.resend_id,
  };
}

export function useInbox() {
  // Read at each render: a changed key or base URL reloads with the next render.
  const { apiKey, baseUrl: gatewayUrl } = gatewayConnection();
  const [messages, setMessages] = useState<InboxMessage[]>([]);
  const [search, setSearch] = useState("");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [refreshing, setRefreshing] = useState(false);
  const [archiveMode, setArchiveMode] = useState(false);
  const [readFilter, setReadFilter] = useState<ReadFilter>("all");
  const [domain, setDomain] = useState("all");

  const reloadSilently = useCallback(() => {
    fetchInbox(search, archiveMode).then(setMessages, () => undefined);
  }, [search, archiveMode]);

  useEffect(() => {
    let current = true;
    setLoading(true);
    fetchInbox(search, archiveMode)
      .then(
        (list) => current && setMessages(list),
        (error: unknown) => {
          console.error("[Inbox] Fetch error:", error);
          if (current) setMessages([]);
        },
      )
      .finally(() => current && setLoading(false));
    const poll = setInterval(reloadSilently, POLL_MS);
    return () => {
      current = false;
      clearInterval(poll);
    };
  }, [search, archiveMode, apiKey, gatewayUrl, reloadSilently]);

  const refresh = useCallback(async () => {
    setRefreshing(true);
    try {
      setMessages(await fetchInbox(search, archiveMode));
    } catch {
      // a failed refresh keeps the list
    } finally {
      setRefreshing(false);
    }
  }, [search, archiveMode]);

  const open = useCallback(async (id: string) => {
    setSelectedId(id);
    setMessages((list) => list.map((m) => (m.id === id && !m.is_read ? { ...m, is_read: 1 } : m)));
    console.log("[Inbox] Fetching full message:", id);
    try {
      const reply = await fetchMessage(id);
      if (typeof reply === "number") {
        console.error("[Inbox] Detail fetch failed:", reply);
        return;
      }
      console.log("[Inbox] Full message response:", summary(reply));
      setMessages((list) => list.map((m) => (m.id === id ? { ...m, ...reply, is_read: 1 } : m)));
    } catch (error) {
      console.error("[Inbox] Detail fetch error:", error);
    }
  }, []);

  const toggleArchived = useCallback(
    async (id: string) => {
      const message = messages.find((m) => m.id === id);
      if (!message) return;
      setMessages((list) => list.filter((m) => m.id !== id));
      setSelectedId((selected) => (selected === id ? null : selected));
      try {
        await moveMessage(id, message.is_archived ? "unarchive" : "archive");
      } catch (error) {
        console.error("Archive failed:", error);
        reloadSilently();
      }
    },
    [messages, reloadSilently],
  );

  const switchMode = useCallback(() => {
    setArchiveMode((mode) => !mode);
    setSelectedId(null);
  }, []);

  return {
    messages,
    search,
    setSearch,
    selected: messages.find((m) => m.id === selectedId) ?? null,
    loading,
    refreshing,
    archiveMode,
    readFilter,
    setReadFilter,
    domain,
    setDomain,
    refresh,
    open,
    toggleArchived,
    switchMode,
  };
}
