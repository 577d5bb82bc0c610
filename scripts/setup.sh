#!/usr/bin/env bash
# Everything both front-door commands need first: system packages, the npm
# workspace, and a build of the Gateway and the host (which embeds the UI).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# npm ci starts from scratch each time; skip it when the lock file has not
# changed since the last install.
stamp=node_modules/.zenlark-lock
lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f $stamp || $(cat "$stamp") != "$lock_hash" ]]; then
  echo "==> npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$lock_hash" >"$stamp"
fi

# Only the two programs: the unit tests are built and run under sanitizers
# (scripts/test-sanitized.sh), and a second optimised copy of them would add
# minutes to every clean set-up.
echo "==> building"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zenlark-gateway zenlark
