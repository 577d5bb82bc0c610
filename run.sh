#!/usr/bin/env bash
# Sets up, starts the local Gateway on 127.0.0.1:8787, then opens the desktop
# window (or, with no display, tells where the browser can reach the app).
# Runs until the window closes or Ctrl+C, and stops what it started.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh

listen=${ZENLARK_LISTEN:-127.0.0.1:8787}
smtp=${ZENLARK_SMTP:-127.0.0.1:2525}
inbox_domain=${ZENLARK_INBOX_DOMAIN:-inbox.localhost}
data_dir=${ZENLARK_GATEWAY_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/zenlark-gateway}
mkdir -p "$data_dir"
node scripts/local-settings.mjs "$data_dir"

gateway_pid=
stop() {
  [[ -n $gateway_pid ]] && kill "$gateway_pid" 2>/dev/null && wait "$gateway_pid" 2>/dev/null
  gateway_pid=
}
trap stop EXIT
trap 'exit 130' INT TERM

build/server/zenlark-gateway serve --listen "$listen" --data "$data_dir" --ui ui/dist \
  --smtp "$smtp" --inbox-domain "$inbox_domain" &
gateway_pid=$!

url="http://$listen"
for _ in $(seq 100); do
  curl -fsS -o /dev/null "$url/" 2>/dev/null && break
  kill -0 "$gateway_pid" 2>/dev/null || { echo "The Gateway did not start." >&2; exit 1; }
  sleep 0.1
done

echo "Gateway: $url (data in $data_dir)"
echo "Create an API key with: build/server/zenlark-gateway key create --data \"$data_dir\""
echo "Mail intake: SMTP on $smtp (host ${smtp%:*}, port ${smtp##*:}), no authentication or TLS."
echo "  Inbox address of the default key's user admin@localhost: admin-localhost@$inbox_domain"
echo "  (any user: e-mail with \"@\" and every \".\" replaced by \"-\", then @$inbox_domain)"

if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  ZENLARK_GATEWAY_URL=$url build/host/zenlark
else
  echo "No display: open $url/ in a browser. Press Ctrl+C to stop."
  wait "$gateway_pid"
fi
