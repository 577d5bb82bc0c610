#!/usr/bin/env bash
# SSE pass-through overhead, tenant reads and memory beside up to 10,000 idle
# streams, and wrk read/write throughput for build/server/zenlark-gateway (or
# the binary in $1).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
OPEN_FILES="$(ulimit -n)" exec node "$repo/scripts/bench/gateway-bench.mjs" "${1:-$repo/build/server/zenlark-gateway}"
