#!/usr/bin/env bash
# scripts/postgres-test-server.sh against a real PostgreSQL: the URL it prints
# works and nothing else gets in, it refuses a used directory, and stop cleans
# up after a started server, after a failed start and when repeated.
set -euo pipefail

server=$(realpath "$(dirname "$0")/../../../scripts/postgres-test-server.sh")
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  "$server" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
query() { PGCONNECT_TIMEOUT=5 psql -X -w -At "$1" -c "$2" 2>&1; }

url=$("$server" start "$work/pg")
[[ $url =~ ^postgresql://zenlark:([0-9a-f]{32})@127\.0\.0\.1:([0-9]+)/postgres$ ]] ||
  fail "start printed '$url'"
password=${BASH_REMATCH[1]}
port=${BASH_REMATCH[2]}

expected="zenlark|127.0.0.1|200|off|"
actual=$(query "$url" "SELECT current_user, current_setting('listen_addresses'), current_setting('max_connections'),
                              current_setting('fsync'), current_setting('unix_socket_directories')")
[[ $actual == "$expected" ]] || fail "server settings: got '$actual', want '$expected'"

# Anyone else on the machine: a wrong password, or no password at all.
for other in "postgresql://zenlark:wrong@127.0.0.1:$port/postgres" \
  "postgresql://zenlark@127.0.0.1:$port/postgres"; do
  answer=$(PGPASSWORD='' query "$other" "SELECT 1") && fail "$other was let in"
  [[ $answer == *"password"* ]] || fail "$other: unexpected answer '$answer'"
done
[[ -z $(find "$work/pg" -type s) ]] || fail "a unix socket was opened in $work/pg"
grep -rqs "$password" "$work/pg" && fail "the password was left in a file under $work/pg"

if ((EUID == 0)); then
  owner=$(ps -o user= -p "$(head -n1 "$work/pg/data/postmaster.pid")")
  [[ $owner == nobody ]] || fail "the server runs as '$owner', not nobody"
fi

answer=$("$server" start "$work/pg" 2>&1) && fail "a second start in the same directory succeeded"
[[ $answer == *"not an empty directory"* ]] || fail "second start said '$answer'"
[[ $(query "$url" "SELECT 1") == 1 ]] || fail "the second start disturbed the running server"

"$server" stop "$work/pg"
[[ ! -e $work/pg ]] || fail "stop left $work/pg"
query "$url" "SELECT 1" >/dev/null && fail "the server still answers after stop"
"$server" stop "$work/pg" || fail "a second stop failed"

mkdir -p "$work/foreign/data"
"$server" stop "$work/foreign" 2>/dev/null && fail "stop accepted a directory it did not make"
[[ -d $work/foreign/data ]] || fail "stop removed a directory it did not make"

# A start that fails (nobody cannot enter a closed directory) leaves a
# directory that stop still removes.
if ((EUID == 0)); then
  mkdir -m 700 "$work/closed"
  answer=$("$server" start "$work/closed/pg" 2>&1) && fail "start in a closed directory succeeded"
  [[ $answer == *"nobody cannot write"* ]] || fail "failed start said '$answer'"
  "$server" stop "$work/closed/pg" || fail "stop after a failed start failed"
  [[ ! -e $work/closed/pg ]] || fail "stop after a failed start left the directory"
fi

((failures == 0)) && echo "passed"
