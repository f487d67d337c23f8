#!/usr/bin/env bash
# Sets up what is missing, builds the test build (Debug with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test headless; then builds
# the test programs that run threads under ThreadSanitizer (the tsan preset)
# and runs them again. Ends with one line of the time each stage took.
set -euo pipefail
cd "$(dirname "$0")"

# The stages' times, printed as one line on the way out (also when a stage
# fails, which the line then names).
times=()
stage=""
stage_start=$SECONDS
clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
begin() { stage=$1; stage_start=$SECONDS; }
end() { times+=("$stage $(clock $((SECONDS - stage_start)))"); stage=""; }
# The tsan build that runs beside the tests (below), stopped with the run.
beside_pid=""
summary() {
  local rc=$? line
  [ -n "$beside_pid" ] && kill -- -"$beside_pid" 2>/dev/null
  [ -n "$stage" ] && times+=("$stage $(clock $((SECONDS - stage_start))) (failed)")
  line=$(printf '%s, ' "${times[@]}")
  echo "test.sh times: ${line%, }; total $(clock $SECONDS)"
  exit $rc
}
trap summary EXIT

begin set-up
scripts/setup-deps.sh
# Every command the build and the tests run is there, or one line names the
# package that brings it.
scripts/setup-deps.sh --check
end

# Let ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export QT_QPA_PLATFORM=offscreen

# A clean test build and the tsan build take about 20 GB between them; say
# what the disk has, so a full disk reads as such in the log.
free_gb=$(df -Pk . | awk 'NR == 2 { print int($4 / 1048576) }')
echo "test.sh: ${free_gb} GB free for the builds (a clean test and tsan build take about 20 GB)"

# CTest splits each test program into shards (GoogleTest's sharding) so that
# many cores share a long program; every shard pays the program's start and
# leak check again (1 to 2.5 processor-seconds under the sanitizers). Two
# cores are kept busy by the programs themselves: one process each there.
cores=$(nproc)
shards=$((cores / 2))
if ((shards < 1)); then shards=1; fi
if ((shards > 3)); then shards=3; fi

begin "sanitizer build"
cmake --preset test -DSPINDORA_TEST_SHARDS=$shards >/dev/null
cmake --build --preset test
end

# The tsan build compiles beside the tests at the lowest priority: it takes
# the processor time the tests leave while they wait on real time (the
# window tests' rides, a killed program's restart) and gives it back at
# once when a test wants it. One job per core: a compile job and the tests
# side by side stay within memory. Its output goes to a file, shown once it
# ends. The media tests' clips are the test build's, made above: the same
# recipes.
tsan_start=$SECONDS
cmake --preset tsan -DSPINDORA_TEST_SHARDS=$shards \
  -DSPINDORA_TEST_MEDIA_FROM="$PWD/build/test/test-media" >/dev/null
tsan_log=build/tsan-build.log
# A process group of its own (job control on for the start), stopped whole
# when the run ends early; the same session, as the kernel weighs priorities
# only within a session's group when it groups them by session
# (sched_autogroup): in a session of its own the build would take its half
# of the cores whatever its priority.
set -m
nice -n 19 cmake --build --preset tsan -- -j "$(nproc)" >"$tsan_log" 2>&1 &
beside_pid=$!
set +m

begin tests
# Two tests more than cores: the window tests spend much of their time
# asleep, waiting for the program's own timers (README, CI time).
ctest --preset test -j "$(($(nproc) + 2))"
end

# The line says how long the tsan build took from its start beside the
# tests and how much of it was left when they ended.
begin "tsan build"
tsan_rc=0
wait "$beside_pid" || tsan_rc=$?
beside_pid=""
cat "$tsan_log"
stage="tsan build $(clock $((SECONDS - tsan_start))) from the tests' start, of it after them"
if ((tsan_rc != 0)); then exit "$tsan_rc"; fi
end

begin "tsan tests"
# This ThreadSanitizer fails to start where the kernel randomises more
# address bits than it supports; without randomisation it runs everywhere
# (where a container forbids switching it off, it runs as is).
without_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then without_aslr=(setarch "$(uname -m)" -R); fi
"${without_aslr[@]}" ctest --preset tsan -j "$(nproc)"
end
