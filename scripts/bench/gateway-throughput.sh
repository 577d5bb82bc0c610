#!/usr/bin/env bash
# Chat throughput through zenlark-gateway beside the upstream called directly
# and the Portkey gateway from npm, and as usage grows; see
# gateway-throughput.mjs. Usage: gateway-throughput.sh [BINARY]
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
command -v wrk >/dev/null || sudo apt-get install -y wrk
command -v sqlite3 >/dev/null || sudo apt-get install -y sqlite3
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
exec node "$repo/scripts/bench/gateway-throughput.mjs" "${1:-$repo/build/server/zenlark-gateway}"
