#!/usr/bin/env bash
# Sets up what is missing, builds the test build (Debug with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test headless; then builds
# the test programs that run threads under ThreadSanitizer (the tsan preset)
# and runs them again.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
# Let ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export QT_QPA_PLATFORM=offscreen
cmake --preset test >/dev/null
cmake --build --preset test
ctest --preset test -j "$(nproc)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
# This ThreadSanitizer fails to start where the kernel randomises more
# address bits than it supports; without randomisation it runs everywhere
# (where a container forbids switching it off, it runs as is).
without_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then without_aslr=(setarch "$(uname -m)" -R); fi
"${without_aslr[@]}" ctest --preset tsan -j "$(nproc)"
