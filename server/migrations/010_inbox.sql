-- mail received by the SMTP intake: one row per message and receiving user,
-- with the raw message kept as it arrived, and its attachments
CREATE TABLE inbox_messages (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    user_id TEXT NOT NULL REFERENCES users(id),
    from_email TEXT NOT NULL,
    from_name TEXT,
    to_email TEXT NOT NULL,
    subject TEXT NOT NULL,
    preview TEXT,
    body_text TEXT,
    body_html TEXT,
    received_at TEXT NOT NULL,
    is_read INTEGER NOT NULL DEFAULT 0,
    is_starred INTEGER NOT NULL DEFAULT 0,
    is_archived INTEGER NOT NULL DEFAULT 0,
    resend_id TEXT,
    message_id_header TEXT,
    envelope_from TEXT NOT NULL,
    size INTEGER NOT NULL,
    raw BLOB NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX inbox_messages_owner ON inbox_messages (tenant_id, user_id, is_archived, received_at);
CREATE TABLE inbox_attachments (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id),
    message_id TEXT NOT NULL REFERENCES inbox_messages(id) ON DELETE CASCADE,
    filename TEXT NOT NULL,
    content_type TEXT NOT NULL,
    size INTEGER NOT NULL,
    content BLOB NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX inbox_attachments_message ON inbox_attachments (message_id);
-- the user who created an assistant: an e-mail assistant reads that user's mail
ALTER TABLE assistants ADD COLUMN created_by TEXT;
