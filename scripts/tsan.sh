#!/usr/bin/env bash
# Builds the engine and its tests under ThreadSanitizer into build-tsan/ and
# runs the engine's tests there; a report fails its test. Extra arguments go
# to ctest in place of the engine's labels (for example: -L engine/io).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"
configure_and_build "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON -DQV_BUILD_APP=OFF \
  -DQV_BUILD_BENCH=OFF
cd "$root/build-tsan"
selection=(-L '^engine/')
(( $# > 0 )) && selection=("$@")
ctest --output-on-failure -j "$jobs" "${selection[@]}"
