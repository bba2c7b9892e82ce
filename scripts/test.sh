#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
# Extra arguments go to ctest (for example: -L engine/value).
# Under CI (CI=true) a compiler warning in the project's code fails the build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

werror=OFF
[[ "${CI:-}" == true ]] && werror=ON
"$root/scripts/install-deps.sh"
configure_and_build_trained "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=$werror
cd "$root/build"
ctest --output-on-failure -j "$jobs" "$@"
