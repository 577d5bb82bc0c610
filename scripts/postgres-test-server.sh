#!/usr/bin/env bash
# A throwaway PostgreSQL server for tests: its own cluster in DIR, reachable
# only on 127.0.0.1, with a random password, gone again after "stop".
#   postgres-test-server.sh start DIR   prints postgresql://zenlark:PASSWORD@127.0.0.1:PORT/postgres
#   postgres-test-server.sh stop DIR    stops the server and removes DIR (safe to repeat)
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

(($# == 2)) || usage
command=$1
dir=$(realpath -m -- "$2")
data=$dir/data
log=$dir/server.log
# Marks DIR as made by this script: "stop" removes nothing that lacks it.
marker=$dir/.zenlark-postgres-test-server

find_bindir() {
  local bindir
  if command -v pg_config >/dev/null; then
    bindir=$(pg_config --bindir)
    [[ -x $bindir/initdb ]] && echo "$bindir" && return
  fi
  bindir=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin 2>/dev/null | sort -V | tail -n1)
  [[ -n $bindir && -x $bindir/initdb ]] && echo "$bindir" && return
  echo "$0: no PostgreSQL server binaries (install the postgresql package)" >&2
  exit 1
}

# PostgreSQL refuses to run as root, so root hands the cluster to nobody.
as_owner() {
  if ((EUID == 0)); then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

start() {
  if [[ -e $dir ]] && [[ ! -d $dir || -n $(ls -A -- "$dir") ]]; then
    echo "$0: $dir exists and is not an empty directory" >&2
    exit 1
  fi
  local bindir
  bindir=$(find_bindir)
  mkdir -p -- "$dir"
  touch -- "$marker"
  if ((EUID == 0)); then
    chown nobody:nogroup -- "$dir"
    if ! as_owner test -w "$dir"; then
      echo "$0: user nobody cannot write to $dir (a parent directory is closed to it); choose a directory under /tmp" >&2
      exit 1
    fi
  fi
  # nobody cannot necessarily enter the caller's working directory.
  cd /

  local password pwfile=$dir/password
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  (umask 077 && printf '%s\n' "$password" >"$pwfile")
  ((EUID != 0)) || chown nobody:nogroup -- "$pwfile"
  # The C locale sorts text byte by byte, as SQLite's default collation does.
  if ! as_owner "$bindir/initdb" --pgdata="$data" --username=zenlark --auth=scram-sha-256 \
    --pwfile="$pwfile" --encoding=UTF8 --locale=C >"$dir/initdb.log" 2>&1; then
    rm -f -- "$pwfile"
    echo "$0: initdb failed:" >&2
    cat "$dir/initdb.log" >&2
    exit 1
  fi
  rm -f -- "$pwfile"
  # fsync and friends off: a test cluster is thrown away, never recovered.
  cat >>"$data/postgresql.conf" <<'EOF'
listen_addresses = '127.0.0.1'
unix_socket_directories = ''
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
EOF

  local attempt port
  for attempt in 1 2 3 4 5; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    rm -f -- "$log"
    if as_owner "$bindir/pg_ctl" start --wait --timeout=60 --pgdata="$data" --log="$log" \
      --options="-p $port" >/dev/null 2>&1; then
      echo "postgresql://zenlark:$password@127.0.0.1:$port/postgres"
      return
    fi
    # Another process took the port between the pick and the bind: pick again.
    grep -q "Address already in use" "$log" 2>/dev/null && ((attempt < 5)) && continue
    break
  done
  # A server still starting after the time-out must not outlive the failure.
  as_owner "$bindir/pg_ctl" stop --pgdata="$data" --mode=immediate >/dev/null 2>&1 || true
  echo "$0: the server did not start accepting connections on 127.0.0.1:$port; its log:" >&2
  cat "$log" >&2 2>/dev/null || true
  exit 1
}

stop() {
  [[ -e $dir ]] || return 0
  if [[ ! -e $marker && -n $(ls -A -- "$dir") ]]; then
    echo "$0: $dir was not made by this script; leaving it alone" >&2
    exit 1
  fi
  cd /
  if [[ -f $data/postmaster.pid ]]; then
    local bindir
    bindir=$(find_bindir)
    as_owner "$bindir/pg_ctl" stop --pgdata="$data" --mode=fast --wait --timeout=60 >/dev/null 2>&1 ||
      as_owner "$bindir/pg_ctl" stop --pgdata="$data" --mode=immediate >/dev/null 2>&1 || true
  fi
  rm -rf -- "$dir"
}

case $command in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
