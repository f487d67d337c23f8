#!/usr/bin/env bash
# Builds the fuzz preset (clang's libFuzzer with ASan and UBSan) and runs
# every reader harness for the given seconds (default 60), at most JOBS
# (default 3) at a time. Each harness starts from its seeds and the inputs of
# its replay list (pending known faults left out), keeps its growing corpus
# in build/fuzz/corpus/<harness>/ and its findings in
# build/fuzz/findings/<harness>/. Prints executions, executions per second
# (of wall and of processor time) and findings per harness. Not part of CI
# (CI replays the lists once).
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
  local name="$1" out="build/fuzz/runs/$1.log" cpu="build/fuzz/runs/$1.cpu"
  local corpus="build/fuzz/corpus/$name" findings="build/fuzz/findings/$name"
  mkdir -p "$corpus" "$findings"
  seed "$name" "$corpus"
  : >"$out"
  # One process fuzzes, started again after a finding for the time left, so
  # one known fault does not end the run; every finding is kept. (Fork mode
  # did the same, but each of its jobs ran its share of the corpus again and
  # started Qt and the sanitizers anew: on a loaded machine that took most
  # of the processor time.) A process that ends within seconds (a seed that
  # fails, a program that cannot start) ends the run. The corpus is not read
  # again while a process runs (-reload=0): no other process adds to it, and
  # libFuzzer's look for new files (every second, a stat per kept input)
  # took a few per cent of a run once thousands of inputs were kept.
  local TIMEFORMAT='%U %S'
  { time (
    cd "$findings"
    local start=$SECONDS left began
    while left=$((seconds - (SECONDS - start))) && [ "$left" -gt 0 ]; do
      began=$SECONDS
      SPINDORA_SHARED_DIR="$shared" "$OLDPWD/build/fuzz/bin/fuzz_$name" "$OLDPWD/$corpus" -timeout=20 \
        -rss_limit_mb=3072 -max_len="$(max_len "$name")" -max_total_time="$left" -reload=0 -print_final_stats=1 \
        >>"$OLDPWD/$out" 2>&1 && break
      [ $((SECONDS - began)) -ge 5 ] || break
    done
  ); } 2>"$cpu"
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

printf '%-18s %12s %10s %10s %9s %s\n' harness executions 'exec/s' 'exec/cpu-s' findings "kinds of finding"
for name in "${harnesses[@]}"; do
  log="build/fuzz/runs/$name.log"
  # Each process's final statistics, summed over the restarts.
  execs="$( (grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" || true) | awk '{n += $2} END {print n + 0}')"
  rate=$(( ${execs:-0} / seconds ))
  # Executions per second of processor time (user + system): on a shared
  # machine the wall time says more about the load than the harness.
  per_cpu="$(awk -v n="${execs:-0}" '{t = $1 + $2} END {print (t > 0 ? int(n / t) : 0)}' "build/fuzz/runs/$name.cpu")"
  found="$(find "build/fuzz/findings/$name" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)"
  kinds="$( (grep -hoE 'FUZZ FINDING: .{0,60}|Qt fatal: .{0,50}|ERROR: AddressSanitizer: [a-z-]+|runtime error: .{0,50}|ERROR: libFuzzer: [a-z-]+' "$log" || true) \
           | sed 's/[0-9]\{3,\}/N/g' | sort | uniq -c | sort -rn | head -3 | sed 's/^ *//' | paste -sd ';' -)"
  printf '%-18s %12s %10s %10s %9s %s\n' "$name" "${execs:-0}" "${rate:-0}" "${per_cpu:-0}" "$found" "${kinds:-}"
done
