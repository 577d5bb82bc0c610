#!/usr/bin/env bash
# Median and p95 of an MCP tools/call round trip through the host bridge,
# against the official SDK from Node. Needs build/host/zenlark (or
# ZENLARK_HOST_BIN). MCP_BENCH_CALLS sets the number of calls (default 500).
set -euo pipefail
cd "$(dirname "$0")/../.."
export WEBKIT_DISABLE_COMPOSITING_MODE=1
exec npx --prefix ui vitest run --root . --config scripts/bench/mcp-vitest.config.mts --silent=false
