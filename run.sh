#!/usr/bin/env bash
# Sets up what is missing, builds the release program and starts it.
# Arguments are passed on to the program. A first argument "group" starts
# this user's local cloud service (scripts/cloud-local.sh) and points the
# program at it, so that several programs on this machine ride together.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
# Let ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset release >/dev/null
cmake --build --preset release
if [ "${1:-}" = group ]; then
  shift
  scripts/cloud-local.sh start
  export SPINDORA_CLOUD_URL="http://127.0.0.1:8650"
  export SPINDORA_CLOUD_KEY_FILE="/tmp/spindora-cloud-$(id -u)/key"
fi
exec build/release/bin/spindora "$@"
