#!/usr/bin/env bash
# Builds the bare reference window and runs the host benchmarks against build/host/zenlark,
# or against each host binary given (in the same interleaved rounds).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$repo/.tmp"
read -ra webkit_flags < <(pkg-config --cflags --libs webkit2gtk-4.1)
gcc -O2 "$repo/scripts/bench/host-bare-window.c" -o "$repo/.tmp/host-bare-window" "${webkit_flags[@]}"
if [ "$#" -eq 0 ]; then set -- "$repo/build/host/zenlark"; fi
exec node "$repo/scripts/bench/host-bench.mjs" "$repo/.tmp/host-bare-window" "$@"
