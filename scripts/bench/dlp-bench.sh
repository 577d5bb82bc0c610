#!/usr/bin/env bash
# Added latency of the data-loss rules: a 4 KB prompt and a streamed
# 20,000-token reply, DLP on (redact, every rule) against DLP off, in one run,
# for build/server/zenlark-gateway (or the binary in $1).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
exec node "$repo/scripts/bench/dlp-bench.mjs" "${1:-$repo/build/server/zenlark-gateway}"
