-- the last minute the scheduler looked at, so a restart can tell which fires it missed
CREATE TABLE scheduler_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    last_checked_minute INTEGER NOT NULL
);
