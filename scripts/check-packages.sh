#!/usr/bin/env bash
# Makes the Debian packages (scripts/package.sh) and checks what is in them:
# control fields, the files each must carry, and lintian with no errors.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/package.sh >/dev/null
version=$(sed -n 's/^project(zenlark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
host=build/packages/zenlark_${version}_amd64.deb
gateway=build/packages/zenlark-gateway_${version}_amd64.deb
failures=0

expect() { # description, command...
  local description=$1
  shift
  if "$@" >/dev/null; then
    echo "ok: $description"
  else
    echo "FAILED: $description"
    failures=$((failures + 1))
  fi
}

field() { dpkg-deb --field "$1" "$2"; }
has_file() { grep -qE " \./$2( |$)" <<<"$(dpkg-deb --contents "$1")"; }

for deb in "$host" "$gateway"; do
  expect "$deb exists" test -f "$deb"
  expect "$deb lists its shared-library dependencies" grep -q "libc6" <<<"$(field "$deb" Depends)"
done
expect "the host depends on WebKitGTK" grep -q "libwebkit2gtk-4.1" <<<"$(field "$host" Depends)"
expect "the host depends on libsecret" grep -q "libsecret-1" <<<"$(field "$host" Depends)"
expect "the Gateway depends on adduser" grep -q "adduser" <<<"$(field "$gateway" Depends)"
expect "the Gateway depends on SQLite" grep -q "libsqlite3" <<<"$(field "$gateway" Depends)"

for file in usr/bin/zenlark usr/share/applications/zenlark.desktop \
  usr/share/icons/hicolor/32x32/apps/zenlark.png usr/share/icons/hicolor/128x128/apps/zenlark.png \
  usr/share/icons/hicolor/128x128@2/apps/zenlark.png usr/share/icons/hicolor/256x256/apps/zenlark.png \
  usr/share/icons/hicolor/scalable/apps/zenlark.svg usr/share/doc/zenlark/copyright; do
  expect "the host package has /$file" has_file "$host" "$file"
done
for file in usr/bin/zenlark-gateway lib/systemd/system/zenlark-gateway.service \
  etc/zenlark-gateway/settings.json etc/zenlark-gateway/gateway.env \
  usr/share/doc/zenlark-gateway/copyright; do
  expect "the Gateway package has /$file" has_file "$gateway" "$file"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb --extract "$host" "$scratch/host"
dpkg-deb --extract "$gateway" "$scratch/gateway"
dpkg-deb --control "$gateway" "$scratch/gateway-control"
for size in 32 128 256; do
  png="$scratch/host/usr/share/icons/hicolor/${size}x${size}/apps/zenlark.png"
  expect "the ${size} px icon is ${size} px wide" \
    test "$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')" = "$size"
done
expect "the desktop entry is named Zenlark" grep -qx "Name=Zenlark" \
  "$scratch/host/usr/share/applications/zenlark.desktop"
unit="$scratch/gateway/lib/systemd/system/zenlark-gateway.service"
expect "the service runs as its own user" grep -qx "User=zenlark-gateway" "$unit"
expect "the service keeps its data in /var/lib/zenlark-gateway" \
  grep -q -- "--data /var/lib/zenlark-gateway" "$unit"
expect "the service reads its settings from /etc/zenlark-gateway" \
  grep -qx "Environment=ZENLARK_SETTINGS_FILE=/etc/zenlark-gateway/settings.json" "$unit"
expect "the settings are conffiles" grep -qx "/etc/zenlark-gateway/settings.json" \
  "$scratch/gateway-control/conffiles"
expect "postinst creates the service user" grep -q "adduser --system" "$scratch/gateway-control/postinst"

# Nothing is suppressed; the one warning left is no-manual-page (none written yet).
echo "--> lintian"
if lintian --fail-on error "$host" "$gateway"; then
  echo "ok: lintian reports no errors"
else
  echo "FAILED: lintian reports errors"
  failures=$((failures + 1))
fi

((failures == 0))
