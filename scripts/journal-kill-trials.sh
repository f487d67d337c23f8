#!/usr/bin/env bash
# Kill trials of the crash journal: a simulated ride with target changes and
# a second folding path is killed with SIGKILL at random moments, a hundred
# times unless told otherwise, and rebuilt from its journal each time.
# Prints per trial the seconds of riding lost, then the largest and the mean
# loss. Usage: scripts/journal-kill-trials.sh [trials] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset test >/dev/null
cmake --build --preset test -j3 --target journal_kill_ride journal_kill_trials >/dev/null
dir=build/test/tests/model/training
exec "$dir/journal_kill_trials" "$dir/journal_kill_ride" "${1:-100}" ${2:+"$2"}
