#!/usr/bin/env bash
# Chat throughput as usage history grows: wrk on POST /v1/chat/completions
# (16 connections, 5 s) through each given zenlark-gateway binary against a
# fast scripted upstream, before and after 50,000 usage events are added to
# the tenant's month. Usage: gateway-growth.sh [BINARY...] (default: this build).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
binaries=("$@")
[ ${#binaries[@]} -eq 0 ] && binaries=("$repo/build/server/zenlark-gateway")
work="$(mktemp -d)"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/upstream.mjs" <<'JS'
import { createServer } from "node:http";
const body = JSON.stringify({ id: "c", object: "chat.completion", created: 1, model: "m",
  choices: [{ index: 0, message: { role: "assistant", content: "hi" }, finish_reason: "stop" }],
  usage: { prompt_tokens: 5, completion_tokens: 1, total_tokens: 6 } });
createServer((req, res) => { req.resume(); req.on("end", () => {
  res.writeHead(200, { "content-type": "application/json", "content-length": Buffer.byteLength(body) });
  res.end(body); }); }).listen(18901, "127.0.0.1");
JS
node "$work/upstream.mjs" & pids+=($!)
cat >"$work/chat.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"model":"m","messages":[{"role":"user","content":"hi"}]}'
wrk.headers["Content-Type"] = "application/json"
LUA
rate() { wrk -t2 -c16 -d5s -s "$work/chat.lua" -H "Authorization: Bearer $2" "http://127.0.0.1:$1/v1/chat/completions" | awk '/Requests\/sec/ {print $2}'; }
printf '%-60s %12s %12s %8s\n' binary "round 1" "after 50k" ratio
port=18910
for bin in "${binaries[@]}"; do
  data="$work/data-$port"; mkdir -p "$data"
  key="$("$bin" key create --data "$data" 2>/dev/null | tail -1)"
  ZENLARK_UPSTREAM_URL=http://127.0.0.1:18901/v1 "$bin" serve --listen 127.0.0.1:$port --data "$data" >/dev/null 2>&1 & pids+=($!)
  sleep 1
  first="$(rate $port "$key")"
  tenant="$(sqlite3 "$data/gateway.db" "SELECT id FROM tenants LIMIT 1")"
  month="$(date -u +%Y-%m)"
  # As the relay would have written them; the running figure where it exists.
  sqlite3 "$data/gateway.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<50000)
    INSERT INTO usage_events (tenant_id, model, provider, tokens_prompt, tokens_completion, estimated_cost, status, duration_ms, created_at)
    SELECT '$tenant', 'm', 'default', 5, 1, 0, 200, 1, '$month-01T00:00:01.000Z' FROM n;" 
  sqlite3 "$data/gateway.db" "UPDATE monthly_spend SET request_count = request_count + 50000 WHERE tenant_id = '$tenant'" 2>/dev/null || true
  last="$(rate $port "$key")"
  printf '%-60s %12s %12s %8.2f\n' "$bin" "$first" "$last" "$(echo "$last / $first" | bc -l)"
  port=$((port + 1))
done
