#!/usr/bin/env bash
# check_postgresql_schema.sh on a throwaway server: the project's migrations
# pass, and a variant that drifts from its SQLite file in any compared way
# fails with the difference printed.
set -euo pipefail

here=$(realpath "$(dirname "$0")")
server=$here/../../../scripts/postgres-test-server.sh
check=$here/check_postgresql_schema.sh
migrations=$here/../../migrations
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  "$server" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap cleanup EXIT
url=$("$server" start "$work/pg")
failures=0

"$check" "$url" || {
  echo "FAILED: the project's migrations differ between SQLite and PostgreSQL" >&2
  failures=$((failures + 1))
}

# variant file | sed edit that breaks it | a line the check must print
cases=(
  "001_tenants_users_api_keys|s/dlp_enabled BIGINT/dlp_enabled INTEGER/|+column tenants.dlp_enabled integer not null default 0"
  "002_device_codes|/rowid BIGINT/d|-table device_codes rowid"
  "004_library|s/(skill_id, version)/(version, skill_id)/|+unique skill_versions (version, skill_id)"
  "004_library|s/ ON DELETE CASCADE//|+reference skill_versions.skill_id -> skills.id on delete no action"
  "004_library|s/runs_parent ON/runs_by_parent ON/|+index runs_by_parent on runs"
  "013_approvals|s/status TEXT NOT NULL DEFAULT 'pending'/status TEXT NOT NULL/|+column qa_gates.status text not null"
  "015_network_connectors|s/^ALTER TABLE runs ADD COLUMN tool_calls TEXT;//|-column runs.tool_calls text"
  "011_knowledge|s/USING GIN (search_text)/(search_text)/|+index memory_entries_search on memory_entries (search_text)"
  "010_inbox|s/BYTEA/BLOB/|010_inbox.postgresql.sql fails on PostgreSQL"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name edit expected <<<"$case"
  rm -rf "$work/migrations" && cp -r "$migrations" "$work/migrations"
  sed -i -e "$edit" "$work/migrations/$name.postgresql.sql"
  if output=$("$check" "$url" "$work/migrations" 2>&1); then
    echo "FAILED: $name edited with '$edit' passed the check" >&2
    failures=$((failures + 1))
  elif [[ $output != *"$expected"* ]]; then
    echo "FAILED: $name edited with '$edit': no '$expected' in:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
done

((failures == 0)) && echo "passed"
