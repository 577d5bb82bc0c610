#!/usr/bin/env bash
# Every formatter and linter the project uses, in check mode. Each check runs
# even when an earlier one failed; the exit status is non-zero if any failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$PWD

# Our own C++ lives in these folders; anything else (system and third-party
# headers, generated sources under build/) is not ours to lint.
cpp_folders_list=(host server common)
cpp_folders=$(IFS='|' && echo "${cpp_folders_list[*]}")
status=0

echo "--> clang-format"
mapfile -t cpp_files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' | grep -E "^($cpp_folders)/")
if ((${#cpp_files[@]} > 0)); then
  clang-format-14 --dry-run --Werror "${cpp_files[@]}" || status=1
fi

echo "--> eslint"
npm run --silent lint --workspace ui || status=1

echo "--> shellcheck"
mapfile -t shell_scripts < <(
  git ls-files | while read -r file; do
    [[ -f $file ]] && head -n1 "$file" | grep -qE '^#!.*\b(ba|da)?sh\b' && echo "$file"
  done
)
shellcheck "${shell_scripts[@]}" || status=1

echo "--> clang-tidy"
# The translation units come from the build's compilation database, so a new
# folder or file is linted as soon as CMake compiles it; headers are checked
# through the files that include them.
[[ -f build/compile_commands.json ]] || cmake -S . -B build >/dev/null || status=1
# Test sources are left out: each one pulls GoogleTest and Boost through the
# checker for little gain, and they take a quarter of the run.
mapfile -t tidy_files < <(
  grep -oE '"file": "[^"]+"' build/compile_commands.json | cut -d'"' -f4 |
    grep -E "^$root/($cpp_folders)/" | grep -v '/tests/' | sort -u
)
# A file that passed is not checked again until it, one of our headers, the
# check list or the compile commands change: clang-tidy 14 walks every Boost
# declaration, which makes a full run take minutes.
cache=build/clang-tidy-passed
mkdir -p "$cache"
shared_key=$(
  {
    clang-tidy-14 --version
    cat .clang-tidy build/compile_commands.json
    find "${cpp_folders_list[@]}" \( -name '*.hpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 cat
  } 2>/dev/null | sha256sum | cut -c1-64
)
# Each file's findings are printed in one piece, and only when it has any.
# shellcheck disable=SC2016 # the inner sh expands its own arguments
printf '%s\0' "${tidy_files[@]}" |
  xargs -0 -n1 -P"$(nproc)" sh -c '
    filter=$0 cache=$1 key=$2 file=$3
    stamp="$cache/$(printf "%s" "$file$key" | cat - "$file" | sha256sum | cut -c1-64)"
    [ -f "$stamp" ] && exit 0
    out=$(clang-tidy-14 -p build --quiet --header-filter="$filter" "$file" 2>&1) ||
      { printf "in %s:\n%s\n" "$file" "$out"; exit 1; }
    touch "$stamp"' "^$root/($cpp_folders)/" "$cache" "$shared_key" ||
  status=1

exit $status
