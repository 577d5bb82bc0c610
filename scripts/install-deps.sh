#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need. As root
# it runs apt-get; otherwise it prints the exact command and fails.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ca-certificates curl
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev brotli libsecret-1-dev libsqlite3-dev
  nlohmann-json3-dev libhowardhinnant-date-dev tzdata libboost-dev libboost-system-dev libssl-dev
  postgresql libpq-dev sqlite3
  libgmime-3.0-dev libre2-dev libgtest-dev libgmock-dev clang-format-14 clang-tidy-14 shellcheck
  webkit2gtk-driver xvfb xauth chromium
  gnome-keyring dbus dbus-x11 procps fonts-dejavu-core wrk
  g++-mingw-w64-x86-64-posix wine64 googletest
  dpkg-dev lintian librsvg2-bin
)

# A newer Node.js installed outside Debian (for example under /usr/local)
# serves as well as Debian's own, so only a missing one is installed.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "==> installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
node_minor=$(node -p 'process.versions.node.split(".")[1]')
if ((node_major < 20 || (node_major == 20 && node_minor < 19))); then
  echo "Node.js $(node --version) is too old: the interface's build needs 20.19 or newer." >&2
  exit 1
fi
