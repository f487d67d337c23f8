#!/usr/bin/env bash
# thread-probe.sh <test program>: runs each suite of a test program of the
# test build alone and prints how many threads it started that run our code
# ("ours") and how many only Qt or a foreign child started for its own work
# ("qt"), counted in the program and in every child it starts
# (classify_threads.py says how). A file whose suites all print "ours 0"
# stays out of its folder's THREADED list (cmake/Spindora.cmake); one that
# prints more belongs in it.
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O1 -o "$work/count_threads.so" "$here/count_threads.c" -ldl
export QT_QPA_PLATFORM=offscreen GTEST_BRIEF=1
for suite in $("$program" --gtest_list_tests 2>/dev/null | grep -v '^ ' | sed 's/\.$//;s/ .*//'); do
  rm -f "$work/log"
  THREAD_LOG="$work/log" LD_PRELOAD="$work/count_threads.so" "$program" --gtest_filter="$suite.*" >/dev/null 2>&1
  rc=$?
  counts="ours 0 qt 0"
  [ -f "$work/log" ] && counts=$(python3 "$here/classify_threads.py" "$work/log" "$(basename "$program")")
  echo "$suite $counts$([ $rc -ne 0 ] && echo " (exit $rc)")"
done
