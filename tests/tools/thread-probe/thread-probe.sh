#!/usr/bin/env bash
# thread-probe.sh <test program>: runs each suite of a test program of the
# test build alone and prints how many threads it started (pthread_create,
# counted in the program and in every child it starts). A file whose suites
# all print 0 starts no thread and stays out of its folder's THREADED list
# (cmake/Spindora.cmake); one that prints more belongs in it.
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
  echo "$suite $([ -f "$work/log" ] && wc -l <"$work/log" || echo 0)$([ $rc -ne 0 ] && echo " (exit $rc)")"
done
