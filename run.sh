#!/usr/bin/env bash
# Sets up what is missing, builds the release program and starts it.
# Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
# Let ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/bin/spindora "$@"
