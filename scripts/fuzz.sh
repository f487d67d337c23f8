#!/usr/bin/env bash
# Builds the fuzz preset (clang's libFuzzer with ASan and UBSan) and runs
# every reader harness for the given seconds (default 60), at most JOBS
# (default 3) at a time. Each harness starts from its seeds and the inputs of
# its replay list (pending known faults left out), keeps its growing corpus
# in build/fuzz/corpus/<harness>/ and its findings in
# build/fuzz/findings/<harness>/. Prints executions, executions per second
# and findings per harness. Not part of CI (CI replays the lists once).
#
#   scripts/fuzz.sh [seconds] [harness...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
jobs="${JOBS:-3}"
shared="${SPINDORA_SHARED_DIR:-$(cd .. && pwd)/shared}"

scripts/setup-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for source in fuzz/harnesses/*_harness.cpp; do
    name="$(basename "$source" _harness.cpp)"
    harnesses+=("$name")
  done
fi

# A list entry ("../shared/..." or a path in the repository) as a path here.
resolve() {
  case "$1" in
    ../shared/*) echo "$shared/${1#../shared/}" ;;
    *) echo "$PWD/$1" ;;
  esac
}
entries() { sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$1" | grep -v '^$' || true; }

# The longest input a harness is given. The route and training readers
# spend their time on the points of a file (read, written and read again):
# a few kilobytes hold every kind of line a real file has, and the larger
# real samples (up to 64 KB) stay in the replay lists, with small cuts of
# them in seeds/.
max_len() {
  case "$1" in
    tcx|gpx_route|crash_journal) echo 8192 ;;
    *) echo 65536 ;;
  esac
}

seed() {
  local name="$1" corpus="$2" pending limit
  pending="$(entries fuzz/pending.txt | while read -r e; do resolve "$e"; done)"
  limit="$(max_len "$name")"
  entries "fuzz/replay/$name.list" | while read -r entry; do
    local path
    path="$(resolve "$entry")"
    [ -e "$path" ] || continue
    # libFuzzer would cut a longer file at the limit: a broken end only.
    find "$path" -type f -size -"$((limit + 1))"c | while read -r file; do
      grep -qxF "$file" <<<"$pending" || cp "$file" "$corpus/"
    done
  done
}

run() {
  local name="$1" out="build/fuzz/runs/$1.log"
  local corpus="build/fuzz/corpus/$name" findings="build/fuzz/findings/$name"
  mkdir -p "$corpus" "$findings"
  seed "$name" "$corpus"
  # Fork mode goes on after a finding, so one known fault does not end the
  # run; every finding is kept.
  (cd "$findings" && SPINDORA_SHARED_DIR="$shared" \
     "$OLDPWD/build/fuzz/bin/fuzz_$name" "$OLDPWD/$corpus" -fork=1 -ignore_crashes=1 \
     -ignore_timeouts=1 -ignore_ooms=1 -timeout=20 -rss_limit_mb=3072 -max_len="$(max_len "$name")" \
     -max_total_time="$seconds" -print_final_stats=1) >"$out" 2>&1 || true
}

mkdir -p build/fuzz/runs
running=0
for name in "${harnesses[@]}"; do
  run "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

printf '%-18s %12s %10s %9s %s\n' harness executions 'exec/s' findings "kinds of finding"
for name in "${harnesses[@]}"; do
  log="build/fuzz/runs/$name.log"
  # Fork mode's progress lines: "#<runs>: cov: ... exec/s <n> ..."
  execs="$( (grep -oE '^#[0-9]+' "$log" || true) | tail -1 | tr -d '#')"
  rate=$(( ${execs:-0} / seconds ))
  found="$(find "build/fuzz/findings/$name" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)"
  kinds="$( (grep -hoE 'FUZZ FINDING: .{0,60}|Qt fatal: .{0,50}|ERROR: AddressSanitizer: [a-z-]+|runtime error: .{0,50}|ERROR: libFuzzer: [a-z-]+' "$log" || true) \
           | sed 's/[0-9]\{3,\}/N/g' | sort | uniq -c | sort -rn | head -3 | sed 's/^ *//' | paste -sd ';' -)"
  printf '%-18s %12s %10s %9s %s\n' "$name" "${execs:-0}" "${rate:-0}" "$found" "${kinds:-}"
done
