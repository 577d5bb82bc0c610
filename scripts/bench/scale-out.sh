#!/usr/bin/env bash
# Chat and record requests per second on SQLite, on PostgreSQL, and with two
# Gateways sharing one PostgreSQL database, on a throwaway PostgreSQL server;
# see scale-out.mjs. Usage: scale-out.sh [BINARY]
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
command -v wrk >/dev/null || sudo apt-get install -y wrk
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
cluster=$(mktemp -u /tmp/zenlark-bench-postgresql-XXXXXX)
trap '"$repo/scripts/postgres-test-server.sh" stop "$cluster"' EXIT
url=$("$repo/scripts/postgres-test-server.sh" start "$cluster")
node "$repo/scripts/bench/scale-out.mjs" "${1:-$repo/build/server/zenlark-gateway}" "$url"
