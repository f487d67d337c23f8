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
summary() {
  local rc=$? line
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

begin tests
# Two tests more than cores: the window tests spend much of their time
# asleep, waiting for the program's own timers (README, CI time).
ctest --preset test -j "$(($(nproc) + 2))"
end

begin "tsan build"
# The media tests' clips are the test build's, made above: the same recipes.
cmake --preset tsan -DSPINDORA_TEST_SHARDS=$shards \
  -DSPINDORA_TEST_MEDIA_FROM="$PWD/build/test/test-media" >/dev/null
cmake --build --preset tsan
end

begin "tsan tests"
# This ThreadSanitizer fails to start where the kernel randomises more
# address bits than it supports; without randomisation it runs everywhere
# (where a container forbids switching it off, it runs as is).
without_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then without_aslr=(setarch "$(uname -m)" -R); fi
"${without_aslr[@]}" ctest --preset tsan -j "$(nproc)"
end
