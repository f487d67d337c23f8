#!/usr/bin/env bash
# scripts/setup-deps.sh while another package manager holds the package
# lock: it waits (a bounded time, saying so) instead of giving up at once,
# and other failures still end it at once. apt-get, dpkg-query and sudo are
# stand-ins on the PATH; apt-get reports the lock for its first calls.
#
#   setup_deps_lock_test.sh <path of setup-deps.sh>
set -uo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/bash
calls=$(($(cat "$STATE" 2>/dev/null || echo 0) + 1))
echo "$calls" >"$STATE"
if [ "$calls" -le "$LOCKED_CALLS" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
if [ -n "${OTHER_ERROR:-}" ]; then
  echo "E: $OTHER_ERROR" >&2
  exit 100
fi
echo "$*" >>"$CALLS"
STUB
chmod +x "$bin"/*

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# run <name> <locked calls> <wait limit> [other error]: sets status, out, calls
run() {
  rm -f "$work/state" "$work/calls"
  out="$(PATH="$bin:$PATH" STATE="$work/state" CALLS="$work/calls" LOCKED_CALLS="$2" \
         OTHER_ERROR="${4:-}" SETUP_DEPS_LOCK_WAIT="$3" SETUP_DEPS_LOCK_POLL=1 bash "$script" 2>&1)"
  status=$?
  calls="$(cat "$work/state" 2>/dev/null || echo 0)"
}

# The lock is held for two tries: the set-up waits, then installs.
run waits 2 30
[ "$status" -eq 0 ] || fail "waiting: exit $status: $out"
grep -q "holds apt's lock; waiting for it (at most 30 s)" <<<"$out" || fail "waiting: no message: $out"
[ "$(grep -c "holds apt.s lock" <<<"$out")" -eq 1 ] || fail "waiting: told more than once: $out"
grep -q "^update -qq" "$work/calls" 2>/dev/null || fail "waiting: no update"
grep -q "^install -y -qq --no-install-recommends" "$work/calls" 2>/dev/null || fail "waiting: no install"

# The lock stays held: the wait ends after its bound, with a message.
run gives-up 1000 2
[ "$status" -ne 0 ] || fail "bound: succeeded"
grep -q "still locked by another package manager after 2 s; giving up" <<<"$out" || fail "bound: no message: $out"
[ "$calls" -le 4 ] || fail "bound: $calls tries"

# Another error ends the set-up at once, with apt-get's message.
run other-error 0 30 "Unable to locate package nosuchpackage"
[ "$status" -ne 0 ] || fail "other error: succeeded"
[ "$calls" -eq 1 ] || fail "other error: $calls tries"
grep -q "Unable to locate package" <<<"$out" || fail "other error: message lost: $out"
grep -q "holds apt.s lock" <<<"$out" && fail "other error: waited: $out"

[ "$failures" -eq 0 ] && echo "setup-deps lock tests passed"
exit "$failures"
