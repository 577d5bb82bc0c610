#!/usr/bin/env bash
# A 3-step parallel workflow against an upstream that answers after 200 ms:
# wall time per run and the Gateway's own time per step, for
# build/server/zenlark-gateway (or the binary in $1).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
exec node "$repo/scripts/bench/workflow-bench.mjs" "${1:-$repo/build/server/zenlark-gateway}"
