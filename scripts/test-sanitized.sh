#!/usr/bin/env bash
# Builds the host core, the Gateway and their unit tests with AddressSanitizer
# and UndefinedBehaviorSanitizer in build-sanitize/ (kept between runs, so
# later runs rebuild only what changed), then runs them under ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZENLARK_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"

# Leaks fail the run as well. Children the tests start (the Gateway, the shell
# plug-in's processes) inherit these settings.
export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 300 "$@"
