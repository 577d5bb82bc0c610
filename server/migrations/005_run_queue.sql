-- run queue: who queued a run and when, and the queue's order
ALTER TABLE runs ADD COLUMN user_id TEXT;
ALTER TABLE runs ADD COLUMN queued_at TEXT NOT NULL DEFAULT '';
UPDATE runs SET queued_at = started_at;
CREATE INDEX runs_queue ON runs (queued_at) WHERE status = 'queued';
