#!/usr/bin/env bash
# Builds the Windows core and its tests (scripts/build-windows.sh, incremental)
# and runs them under Wine, headless, in a Wine prefix kept under build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."

wine=/usr/lib/wine/wine64
if [[ ! -x $wine ]]; then
  echo "wine64 is missing: scripts/install-deps.sh installs it" >&2
  exit 1
fi

scripts/build-windows.sh

export WINEPREFIX=$PWD/build-windows/wine-prefix
export WINEDEBUG=-all
# No Mono or Gecko: nothing here uses .NET or HTML, and Wine would ask for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A process a failed test leaves behind would keep this script's output open.
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

status=0
for tests in build-windows/common/zenlark_common_tests.exe build-windows/host/tests/zenlark_host_tests.exe; do
  echo "--> $tests"
  timeout 300 "$wine" "$tests" "$@" || status=1
done
exit "$status"
