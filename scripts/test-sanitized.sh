#!/usr/bin/env bash
# Builds the host core, the Gateway and their unit tests with AddressSanitizer
# and UndefinedBehaviorSanitizer in build-sanitize/ (kept between runs, so
# later runs rebuild only what changed), then runs them under ctest: all of
# them on SQLite, then the Gateway's again on PostgreSQL.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZENLARK_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"

# Leaks fail the run as well. Children the tests start (the Gateway, the shell
# plug-in's processes) inherit these settings.
export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1
status=0
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 300 "$@" || status=1

# The Gateway's suite once more with PostgreSQL as its database, on a
# throwaway server that is stopped however the run ends.
echo "==> the Gateway's suite against PostgreSQL"
cluster=$(mktemp -u /tmp/zenlark-postgresql-XXXXXX)
trap 'scripts/postgres-test-server.sh stop "$cluster"' EXIT
ZENLARK_TEST_POSTGRESQL=$(scripts/postgres-test-server.sh start "$cluster")
export ZENLARK_TEST_POSTGRESQL
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 300 -L gateway "$@" ||
  status=1
exit "$status"
