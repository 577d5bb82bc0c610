#!/usr/bin/env bash
# Makes the Debian packages zenlark_<version>_amd64.deb and
# zenlark-gateway_<version>_amd64.deb in build/packages/ from the build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zenlark zenlark-gateway zenlark-icons
rm -rf build/packages
(cd build && cpack -G DEB >/dev/null)
ls build/packages/*.deb
