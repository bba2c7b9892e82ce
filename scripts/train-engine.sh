#!/usr/bin/env bash
# Runs the engine through its usual work on the instrumented library of a
# build folder (configured with -DQV_ENGINE_PROFILE=generate), so that the
# next build of that folder lays the library out for it: messages between
# engines over MQTT, TCP, UDP and serial links, objects through a gate, HTTP
# requests answered by a script, scripts compiled and run, values written
# and read. Each program runs briefly; its output goes to train.log in the
# profile folder. A program that fails or hangs is reported and left out:
# the counts of the others still hold.
set -euo pipefail
build="$(cd "$1" && pwd)"
profile="${2:-$build/engine-profile}"
bench="$build/bench"
log="$profile/train.log"
mkdir -p "$profile"
: > "$log"

run() {
  echo "== $*" >> "$log"
  if ! timeout 180 "$@" >> "$log" 2>&1; then
    echo "warning: training run failed, its counts are left out: $*" >&2
    tail -n 20 "$log" >&2
  fi
}

cd "$profile"
run "$bench/bench_MqttRoundTrip" --rounds=1 --benchmark_filter=engineRoundTrip --benchmark_min_time=2
run "$bench/bench_TcpRoundTrip" --benchmark_filter=engine --benchmark_min_time=1
run "$bench/bench_UdpRoundTrip" --benchmark_filter=engine --benchmark_min_time=1
run "$bench/bench_SerialRoundTrip" --benchmark_filter=engine --benchmark_min_time=1
run "$bench/bench_MessageRoundTrip" --benchmark_filter=engine --benchmark_min_time=1
run "$bench/bench_GateThroughput" --rounds=1 --benchmark_filter=engine --benchmark_min_time=0.5
run "$bench/bench_HttpServerRequests" 1
run "$bench/bench_ScriptCompile" --benchmark_min_time=0.02
run "$bench/bench_ScriptMachine" --benchmark_min_time=0.1
run "$bench/bench_ValueBinaryForm" --benchmark_min_time=0.1
