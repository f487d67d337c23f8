#!/usr/bin/env bash
# Times the whole CI run (.ci/run) as CI sees it: a fresh clone of this
# repository's HEAD, an empty ccache of its own, two cores (taskset -c 0,1).
# Prints test.sh's line of stage times and the total with the clone.
#
#   scripts/ci-time.sh [cores]     cores as taskset takes them, default 0,1
#
# The clone, its build trees and its ccache live in a temporary folder that is
# removed at the end; the run's whole output stays in build/ci-time.log, each
# build's step times in build/ci-time-ninja-<preset>.log (ninja's own log).
# Packages are not removed first: the set-up stage only checks them.
set -uo pipefail
cd "$(dirname "$0")/.."
cores=${1:-0,1}
repo=$PWD
log="$repo/build/ci-time.log"
mkdir -p "$repo/build"

for tool in git taskset; do
  command -v "$tool" >/dev/null || { echo "ci-time: $tool is missing (scripts/setup-deps.sh installs it)" >&2; exit 2; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/spindora-ci-time.XXXXXX")
trap 'rm -rf "$dir"' EXIT
start=$SECONDS
git clone --quiet --no-hardlinks "$repo" "$dir/spindora" || exit 2
# The validation data beside the repository, as in the checkout it came from.
[ -d "$repo/../shared" ] && ln -s "$(cd "$repo/../shared" && pwd)" "$dir/shared"

echo "ci-time: $(git -C "$dir/spindora" log --oneline -1) on cores $cores, empty ccache; output in $log"
CCACHE_DIR="$dir/ccache" taskset -c "$cores" "$dir/spindora/.ci/run" >"$log" 2>&1
rc=$?
# Each build step's time, for finding where a slow build spends it.
for preset in test tsan; do
  [ -f "$dir/spindora/build/$preset/.ninja_log" ] && cp "$dir/spindora/build/$preset/.ninja_log" "$repo/build/ci-time-ninja-$preset.log"
done
summary=$(grep '^test.sh times:' "$log" | tail -n 1)
total=$((SECONDS - start))
echo "ci-time: ${summary:-no time line (see the log)}"
printf 'ci-time: exit %d; %d:%02d with the clone, load average %s at the end\n' \
  $rc $((total / 60)) $((total % 60)) "$(cut -d' ' -f1-3 /proc/loadavg)"
exit $rc
