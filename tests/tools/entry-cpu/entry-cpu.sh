#!/usr/bin/env bash
# entry-cpu.sh <build folder> <log> [ctest arguments...]: runs CTest in a
# configured build folder with every entry's command wrapped by
# entry_cpu.py, which appends the entry's wall time and the processor time
# (user, system) of its whole process tree to <log>; then prints the entries
# by processor time, largest first, with the sum. CTest schedules as usual
# (costs, -j). The wrapped test files are CMake's own and are written again
# (cmake in the build folder) on the way out.
# Example: entry-cpu.sh build/test /tmp/entries.tsv -j3 --timeout 900
set -uo pipefail
build=$(cd "$1" && pwd)
log=$(realpath -m "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
restore() { cmake "$build" >/dev/null; }
trap restore EXIT
: >"$log"
find "$build" -name CTestTestfile.cmake -print0 |
  xargs -0 sed -i -E "s|^add_test\(\[=\[([^]]*)\]=\] |add_test([=[\1]=] \"$here/entry_cpu.py\" \"$log\" \"\1\" |"
(cd "$build" && ctest "$@")
rc=$?
sort -t$'\t' -k1,1 "$log" | awk -F'\t' '
  { cpu = $3 + $4; total += cpu; user += $3; sys += $4; print cpu "\t" $0 }
  END { printf "%.1f\tsum: %d entries, user %.1f s, system %.1f s\n", total, NR, user, sys > "/dev/stderr" }' |
  sort -rn -k1,1 | awk -F'\t' '{ printf "%8.1f  %s (wall %s s, user %s, system %s, status %s)\n", $1, $2, $3, $4, $5, $6 }'
exit $rc
