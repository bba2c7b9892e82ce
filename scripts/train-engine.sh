#!/usr/bin/env bash
# Builds the programs below in a build folder configured with
# -DQV_ENGINE_PROFILE=generate and runs the engine through its usual work
# with them, so that the next build of that folder lays the engine library
# and the application's libraries out for it: messages between engines over
# MQTT, TCP, UDP and serial links, objects through a gate, HTTP requests
# answered by a script, scripts compiled and run, values written and read,
# and the application's transfers with the device double (backup, restore,
# firmware upload, the storage pane's download and upload), which run the
# receive scripts, the storage and image natives and the reply of every
# piece on both ends, and on the application's side the main window's and
# the storage pane's handling of each piece, the Command Recorder's rows and
# the host. The counts of an earlier training are cleared first. Each
# program runs briefly; its output goes to train.log in the profile folder.
# A program that fails or hangs is reported and left out: the counts of the
# others still hold.
set -euo pipefail
build="$(cd "$1" && pwd)"
profile="${2:-$build/engine-profile}"
log="$profile/train.log"

runs=(
  "bench_MqttRoundTrip --rounds=1 --benchmark_filter=engineRoundTrip --benchmark_min_time=2"
  "bench_TcpRoundTrip --benchmark_filter=engine --benchmark_min_time=1"
  "bench_UdpRoundTrip --benchmark_filter=engine --benchmark_min_time=1"
  "bench_SerialRoundTrip --benchmark_filter=engine --benchmark_min_time=1"
  "bench_MessageRoundTrip --benchmark_filter=engine --benchmark_min_time=1"
  "bench_GateThroughput --rounds=1 --benchmark_filter=engine --benchmark_min_time=0.5"
  "bench_HttpServerRequests 1"
  "bench_ScriptCompile --benchmark_min_time=0.02"
  "bench_ScriptMachine --benchmark_min_time=0.1"
  "bench_ValueBinaryForm --benchmark_min_time=0.1"
  "bench_DeviceTransfer 256"
  "bench_StorageTransfer 256"
)

targets=(RavikApp qv_engine_node)
for line in "${runs[@]}"; do
  targets+=("${line%% *}")
done
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

rm -rf "$profile"
mkdir -p "$profile"
: > "$log"
echo "-- training the engine library (log: $log)"
cd "$profile"
# The transfers start the application without a display.
export QT_QPA_PLATFORM=offscreen
for line in "${runs[@]}"; do
  read -ra words <<< "$line"
  echo "== $line" >> "$log"
  if ! timeout 180 "$build/bench/${words[0]}" "${words[@]:1}" >> "$log" 2>&1; then
    echo "warning: training run failed, its counts are left out: $line" >&2
    tail -n 20 "$log" >&2
  fi
done
