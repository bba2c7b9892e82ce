#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer into build-san/ and runs the tests there; any report fails
# its test. Extra arguments go to ctest (for example: -L engine/value); without
# them every test runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"
configure_sanitizer_build
cmake --build "$sanitizer_build" -j "$jobs"
cd "$sanitizer_build"
ctest --output-on-failure -j "$jobs" "$@"
