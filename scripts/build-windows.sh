#!/usr/bin/env bash
# Cross-compiles the host core, the Win32 platform pieces and their tests with
# mingw-w64 into build-windows/. Configures once; later runs rebuild only what
# changed. The sources it generates come from the native zenlark-embed in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zenlark-embed

if [[ ! -f build-windows/CMakeCache.txt ]]; then
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DZENLARK_EMBED_TOOL="$PWD/build/host/zenlark-embed" >/dev/null
fi
cmake --build build-windows -j"$(nproc)" --target zenlark_common_tests zenlark_host_tests
