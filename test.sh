#!/usr/bin/env bash
# Sets up like ./run.sh, then runs every suite. Each suite runs even when an
# earlier one failed; the exit status is non-zero when any of them failed.
set -uo pipefail
cd "$(dirname "$0")" || exit 1

scripts/setup.sh || { echo "setup: failed"; exit 1; }

# The real-window flows start their own Xvfb unless a display is given.
export WEBKIT_DISABLE_COMPOSITING_MODE=1

summary=()
failed=0

run_suite() {
  local name=$1
  shift
  echo
  echo "==> $name"
  local started=$SECONDS
  if "$@"; then
    summary+=("$name: passed ($((SECONDS - started)) s)")
  else
    summary+=("$name: FAILED ($((SECONDS - started)) s)")
    failed=$((failed + 1))
  fi
}

run_suite "lint" scripts/lint.sh
run_suite "C++ unit under sanitizers" scripts/test-sanitized.sh
run_suite "Windows core under Wine" scripts/test-windows.sh
run_suite "Linux packages (dpkg-deb, lintian)" scripts/check-packages.sh
run_suite "interface unit (vitest)" npm run --silent test --workspace ui
run_suite "end-to-end (vitest + chromium + host window)" npm run --silent e2e --workspace ui

echo
echo "==> summary"
printf '%s\n' "${summary[@]}"
echo "suites: $((${#summary[@]} - failed)) passed, $failed failed"
((failed == 0))
