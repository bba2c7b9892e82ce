#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one:
#   scripts/fuzz.sh <name> [seconds] [per-input time-out in seconds]
# An input that runs longer than the time-out is reported as a hang.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

name="${1:?usage: scripts/fuzz.sh <name> [seconds] [per-input time-out]}"
seconds="${2:-60}"
timeout="${3:-10}"
"$root/scripts/install-deps.sh"
# Targets of the application code (fuzz/app/) need the application built.
app=OFF
[[ -f "$root/fuzz/app/$name.cpp" ]] && app=ON
CC=clang CXX=clang++ configure_and_build "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_BUILD_APP=$app -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
corpus="$root/fuzz/corpus/$name"
work="$root/build-fuzz/corpus-$name"
mkdir -p "$work"
"$root/build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout="$timeout" "$work" "$corpus"
