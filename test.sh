#!/usr/bin/env bash
# Sets up what is missing, builds the test build (Debug with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
# Let ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset test >/dev/null
cmake --build --preset test
export QT_QPA_PLATFORM=offscreen
ctest --preset test -j "$(nproc)"
