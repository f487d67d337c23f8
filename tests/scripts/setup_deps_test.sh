#!/usr/bin/env bash
# Tests of scripts/setup-deps.sh, on stand-ins: no package is installed and
# no real apt runs.
#
#   setup_deps_test.sh <repository root> <case>
#
# Cases: check (the --check line with commands hidden from PATH), listed
# (every program the sources and scripts start has a row), lock (waiting for
# apt's lock, bounded), install (what it asks apt for).
set -uo pipefail

root=$1
script="$root/scripts/setup-deps.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/setup_deps_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A folder with a stand-in for every listed command but the given ones.
commandsWithout() {
  local dir="$work/bin-$RANDOM$RANDOM" row
  if [ ! -d "$work/all" ]; then
    mkdir "$work/all"
    while read -r row; do printf '#!/bin/sh\nexit 0\n' >"$work/all/${row%% *}"; done \
      < <(/bin/bash "$script" --list)
    chmod +x "$work/all"/*
  fi
  cp -a "$work/all" "$dir"
  for row in "$@"; do rm "$dir/$row"; done
  echo "$dir"
}

# --check with PATH reduced to the stand-ins: hidden commands -> exit 1 and
# one line naming each hidden command's package; nothing hidden -> silent.
caseCheck() {
  local rows=(
    # hidden commands           | what the line must name
    "cvt                        | cvt (package xcvt)"
    "Xorg                       | Xorg (package xserver-xorg-core)"
    "xrandr                     | xrandr (package x11-xserver-utils)"
    "xvfb-run                   | xvfb-run (package xvfb)"
    "node                       | node (package nodejs)"
    "xmllint                    | xmllint (package libxml2-utils)"
    "gpsbabel                   | gpsbabel (package gpsbabel)"
    "ffprobe                    | ffprobe (package ffmpeg)"
    "dbus-daemon                | dbus-daemon (package dbus-daemon)"
    "mold                       | mold (package mold)"
    "unzip python3              | unzip (package unzip), python3 (package python3)"
  )
  local row hidden expected dir out rc lines
  for row in "${rows[@]}"; do
    hidden=$(echo "${row%%|*}" | xargs)
    expected=$(echo "${row#*|}" | xargs)
    # shellcheck disable=SC2086
    dir=$(commandsWithout $hidden)
    out=$(env -i PATH="$dir" /bin/bash "$script" --check 2>&1)
    rc=$?
    lines=$(printf '%s\n' "$out" | grep -c .)
    [ $rc -eq 1 ] || fail "check without '$hidden': exit $rc, expected 1 ($out)"
    [ "$lines" -eq 1 ] || fail "check without '$hidden': $lines lines, expected one: $out"
    [[ "$out" == *"$expected"* ]] || fail "check without '$hidden' does not say '$expected': $out"
  done
  # Packages appear once in the install hint even when two commands share one.
  dir=$(commandsWithout ffmpeg ffprobe)
  out=$(env -i PATH="$dir" /bin/bash "$script" --check 2>&1)
  [[ "$out" == *"install ffmpeg)"* ]] || fail "check without ffmpeg and ffprobe: $out"
  dir=$(commandsWithout)
  out=$(env -i PATH="$dir" /bin/bash "$script" --check 2>&1)
  rc=$?
  [ $rc -eq 0 ] && [ -z "$out" ] || fail "check with every command: exit $rc, output '$out'"
}

# Every program that the sources start (a process, a checker run) and every
# tool the scripts and CMake files ask for has a row, so that a fresh
# machine gets it.
caseListed() {
  local listed name found=()
  listed=" $(/bin/bash "$script" --list | cut -d' ' -f1 | tr '\n' ' ') "
  mapfile -t found < <(
    {
      grep -rhoE '(\.start|\brun|runTool|runChecker|findExecutable|setProgram)\((QStringLiteral\()?"[A-Za-z0-9_.+-]+"' \
        "$root/src" "$root/tests" "$root/fuzz" | cut -d'"' -f2
      grep -hoE 'for tool in [A-Za-z0-9 _.+-]+;' "$root/scripts"/*.sh | sed 's/for tool in //; s/;//' | tr ' ' '\n'
      grep -rhoE 'find_program\([A-Z_]+ [A-Za-z0-9_.+-]+' "$root/CMakeLists.txt" "$root/cmake" "$root/src" \
        "$root/tests" | cut -d' ' -f2
      grep -rhoE 'set\(server [A-Za-z0-9_.+-]+' "$root/cmake" | cut -d' ' -f2
    } | grep -v '^$' | sort -u)
  [ ${#found[@]} -gt 5 ] || fail "the search for started programs found only: ${found[*]}"
  for name in "${found[@]}"; do
    [[ "$listed" == *" $name "* ]] || fail "'$name' is started but has no row in setup-deps.sh"
  done
}

# Stand-ins of apt-get (locked for the first FAKE_LOCKED calls, then
# succeeding or failing with FAKE_ERROR), dpkg-query (every package missing
# unless FAKE_INSTALLED) and sudo. Each apt-get call is logged.
makeFakeApt() {
  local dir="$work/apt"
  mkdir -p "$dir"
  cat >"$dir/apt-get" <<'EOF'
#!/bin/bash
echo "$*" >>"$FAKE_LOG"
n=$(($(cat "$FAKE_COUNT" 2>/dev/null || echo 0) + 1))
echo $n >"$FAKE_COUNT"
if [ "$n" -le "${FAKE_LOCKED:-0}" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
if [ -n "${FAKE_ERROR:-}" ]; then echo "$FAKE_ERROR" >&2; exit 100; fi
exit 0
EOF
  cat >"$dir/dpkg-query" <<'EOF'
#!/bin/bash
[ -n "${FAKE_INSTALLED:-}" ] || exit 1
for a in "$@"; do
  case "$a" in -*) ;; *) echo "$a:install ok installed" ;; esac
done
EOF
  printf '#!/bin/bash\nexec "$@"\n' >"$dir/sudo"
  chmod +x "$dir"/*
  echo "$dir"
}

runSetup() {  # env assignments...; sets out, rc, calls
  rm -f "$work/log" "$work/count"
  out=$(env PATH="$fake:$PATH" FAKE_LOG="$work/log" FAKE_COUNT="$work/count" \
            SETUP_DEPS_LOCK_POLL=0.1 "$@" /bin/bash "$script" 2>&1)
  rc=$?
  calls=$(cat "$work/log" 2>/dev/null)
}

caseLock() {
  local fake out rc calls start
  fake=$(makeFakeApt)
  # Locked for three tries: it waits, says so once, and goes on.
  runSetup FAKE_LOCKED=3 SETUP_DEPS_LOCK_WAIT=60
  [ $rc -eq 0 ] || fail "lock held three times: exit $rc: $out"
  [ "$(grep -c 'holds apt.s lock; waiting' <<<"$out")" -eq 1 ] || fail "lock held: no single waiting line: $out"
  [ "$(grep -c '^update' <<<"$calls")" -eq 4 ] || fail "lock held three times: update calls: $calls"
  [ "$(grep -c '^install' <<<"$calls")" -eq 1 ] || fail "lock held three times: install calls: $calls"
  # Never released: it gives up after the bound with a message.
  start=$SECONDS
  runSetup FAKE_LOCKED=100000 SETUP_DEPS_LOCK_WAIT=1
  [ $rc -ne 0 ] || fail "lock never released: exit 0"
  [[ "$out" == *"still locked by another package manager after 1 s"* ]] || fail "lock never released: $out"
  [[ "$out" == *"held by process 4242"* ]] || fail "lock never released: apt's own words missing: $out"
  grep -q '^install' <<<"$calls" && fail "lock never released: install ran anyway"
  [ $((SECONDS - start)) -le 10 ] || fail "lock never released: waited $((SECONDS - start)) s for a bound of 1 s"
  # Another failure is not waited for.
  runSetup FAKE_ERROR="E: Unable to locate package xcvt" SETUP_DEPS_LOCK_WAIT=60
  [ $rc -ne 0 ] || fail "apt failure: exit 0"
  [[ "$out" == *"Unable to locate package xcvt"* ]] || fail "apt failure not shown: $out"
  [ "$(grep -c . <<<"$calls")" -eq 1 ] || fail "apt failure was retried: $calls"
}

caseInstall() {
  local fake out rc calls row package
  fake=$(makeFakeApt)
  # Nothing missing: apt is not asked at all, and nothing is said.
  runSetup FAKE_INSTALLED=1
  [ $rc -eq 0 ] && [ -z "$out" ] && [ -z "$calls" ] || fail "all installed: exit $rc, output '$out', apt '$calls'"
  # Everything missing: one install asks for the package of every command
  # (Node.js only when no node and npm are on the PATH) and the libraries.
  runSetup
  [ $rc -eq 0 ] || fail "install: exit $rc: $out"
  local install
  install=" $(grep '^install' <<<"$calls") "
  local name
  while read -r name package _; do
    case "$package" in nodejs | npm) continue ;; esac
    [[ "$install" == *" $package "* ]] || fail "install does not ask for $package (of $name)"
  done < <(/bin/bash "$script" --list)
  for package in xcvt mold qt6-base-dev libgtest-dev xserver-xorg-video-dummy; do
    [[ "$install" == *" $package "* ]] || fail "install does not ask for $package"
  done
}

case "${2:-}" in
  check) caseCheck ;;
  listed) caseListed ;;
  lock) caseLock ;;
  install) caseInstall ;;
  *) echo "usage: $0 <repository root> check|listed|lock|install" >&2; exit 2 ;;
esac
[ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "passed"
