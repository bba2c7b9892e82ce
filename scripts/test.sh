#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
# Extra arguments go to ctest (for example: -L engine/value).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"
configure_and_build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd "$root/build"
ctest --output-on-failure -j "$jobs" "$@"
