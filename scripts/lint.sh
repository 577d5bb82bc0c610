#!/usr/bin/env bash
# Every formatter and linter the project uses, in check mode.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

status=0
mapfile -t cpp_files < <(git ls-files 'host/*.cpp' 'host/*.hpp' 'host/*.h' 'server/*.cpp' 'server/*.hpp' 'server/*.h')
if ((${#cpp_files[@]} > 0)); then
  clang-format-14 --dry-run --Werror "${cpp_files[@]}" || status=1
fi
npm run --silent lint --workspace ui || status=1
bash -n run.sh test.sh scripts/*.sh || status=1
exit $status
