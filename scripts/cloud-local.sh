#!/usr/bin/env bash
# One spindora-cloud per user on 127.0.0.1:8650, for riding in a group on
# this machine: its database, key, log and pid in /tmp/spindora-cloud-$UID/,
# its content from build/content-pack/. `./run.sh group ...` starts it and
# points the program at it (SPINDORA_CLOUD_URL, SPINDORA_CLOUD_KEY_FILE).
#
#   scripts/cloud-local.sh start|stop|status
#
# SPINDORA_CLOUD_PROGRAM names another build of the service.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="/tmp/spindora-cloud-$(id -u)"
port=8650
program="${SPINDORA_CLOUD_PROGRAM:-$root/build/release/bin/spindora-cloud}"
content="$root/build/content-pack"
pidfile="$dir/pid"

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

case "${1:-}" in
  start)
    if running; then
      echo "spindora-cloud runs on http://127.0.0.1:$port (pid $(cat "$pidfile"))"
      exit 0
    fi
    if [ ! -x "$program" ]; then
      echo "cloud-local: $program is missing; build the release preset first" >&2
      exit 1
    fi
    # The folder holds the key: it must be this user's own, not a link
    # somebody else laid in /tmp.
    mkdir -p -m 700 "$dir"
    if [ -L "$dir" ] || [ "$(stat -c %u "$dir")" != "$(id -u)" ]; then
      echo "cloud-local: $dir is not this user's folder" >&2
      exit 1
    fi
    chmod 700 "$dir"
    mkdir -p "$content"
    rm -f "$dir/out.log"
    nohup "$program" --listen 127.0.0.1 --port "$port" --db "$dir/cloud.sqlite" \
      --key-file "$dir/key" --content "$content" \
      >"$dir/out.log" 2>>"$dir/service.log" </dev/null &
    echo $! >"$pidfile"
    for _ in $(seq 150); do
      if grep -q "listening on" "$dir/out.log" 2>/dev/null; then
        echo "spindora-cloud on http://127.0.0.1:$port (key in $dir/key, log $dir/service.log)"
        exit 0
      fi
      running || break
      sleep 0.1
    done
    echo "cloud-local: the service did not start:" >&2
    tail -n 5 "$dir/service.log" >&2 || true
    rm -f "$pidfile"
    exit 1
    ;;
  stop)
    if running; then
      kill "$(cat "$pidfile")"
      for _ in $(seq 100); do running || break; sleep 0.1; done
    fi
    rm -f "$pidfile"
    echo "spindora-cloud stopped"
    ;;
  status)
    if running; then
      echo "spindora-cloud runs on http://127.0.0.1:$port (pid $(cat "$pidfile"))"
    else
      echo "spindora-cloud is not running"
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 start|stop|status" >&2
    exit 2
    ;;
esac
