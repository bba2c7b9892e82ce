#!/usr/bin/env bash
# Builds and runs the side-by-side comparison of the script machine, Lua 5.4 and
# LuaJIT's interpreter.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_APP=OFF
cmake --build "$build" --target bench_VmVsLua -- -j4
"$build/bench/bench_VmVsLua" "${1:-3}"
