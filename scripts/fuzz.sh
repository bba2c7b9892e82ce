#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, under AddressSanitizer and
# UndefinedBehaviorSanitizer, into build-san/ (the sanitizer build of
# scripts/sanitize.sh), and runs them from their seeds in fuzz/corpus/<name>/:
#
#   scripts/fuzz.sh <name> [seconds] [time-out]
#     fuzzes one target for `seconds` (60 when left out); an input that runs
#     longer than `time-out` seconds (10 when left out) is reported as a hang.
#   scripts/fuzz.sh --each [seconds]
#     runs every target for `seconds` (5 when left out), as many at once as
#     there are cores; fails when any of them finds a crash, a leak or a hang.
#
# New inputs and findings go to build-san/fuzz-work/<name>/; the seeds are
# only read.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage="usage: scripts/fuzz.sh <name> [seconds] [time-out] | --each [seconds]"
name="${1:?$usage}"

targets=()
for source in "$root"/fuzz/*.cpp "$root"/fuzz/app/*.cpp; do
  base="${source##*/}"
  targets+=("${base%.cpp}")
done

# Runs one target from its seeds; its output goes to the log. Memory that
# outside libraries keep for the life of the process is no finding.
fuzz_one() { # name seconds time-out log
  local work="$sanitizer_build/fuzz-work/$1"
  mkdir -p "$work/new"
  UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/support/sanitizers/lsan-outside.supp:print_suppressions=0" \
    "$sanitizer_build/fuzz/fuzz_$1" -max_total_time="$2" -timeout="$3" -artifact_prefix="$work/" \
    "$work/new" "$root/fuzz/corpus/$1" > "$4" 2>&1
}

"$root/scripts/install-deps.sh"
configure_sanitizer_build

if [[ "$name" != --each ]]; then
  [[ " ${targets[*]} " == *" $name "* ]] || { echo "no fuzz target $name ($usage)" >&2; exit 2; }
  cmake --build "$sanitizer_build" -j "$jobs" --target "fuzz_$name"
  log="$sanitizer_build/fuzz-work/$name.log"
  mkdir -p "${log%/*}"
  status=0
  fuzz_one "$name" "${2:-60}" "${3:-10}" "$log" || status=$?
  cat "$log"
  exit $status
fi

seconds="${2:-5}"
cmake --build "$sanitizer_build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
results="$sanitizer_build/fuzz-work/results"
rm -rf "$results"
mkdir -p "$results"
running=0
for target in "${targets[@]}"; do
  if (( running >= jobs )); then
    wait -n || true
    running=$((running - 1))
  fi
  ( status=0
    fuzz_one "$target" "$seconds" 10 "$results/$target.log" || status=$?
    echo "$status" > "$results/$target.status" ) &
  running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
  status="$(cat "$results/$target.status")"
  runs="$(grep -oE '^#[0-9]+' "$results/$target.log" | tail -n 1 || true)"
  if [[ "$status" != 0 ]]; then
    failed+=("$target")
    echo "== fuzz_$target failed (exit $status); its log, $results/$target.log, ends:"
    tail -n 40 "$results/$target.log"
  else
    echo "fuzz_$target: ${runs:-#0} runs in $seconds s, nothing found"
  fi
done
if (( ${#failed[@]} > 0 )); then
  echo "Fuzz targets with findings: ${failed[*]}" >&2
  exit 1
fi
