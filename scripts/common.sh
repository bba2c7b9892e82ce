# Shared by the project's scripts: where things are and how to configure.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

configure_and_build() { # build-dir [cmake options...]
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

# What the engine library's run counts were taken from: its sources, the
# build's own files, the training runs, the compiler and the options.
engine_profile_stamp() { # cmake options...
  {
    (cd "$root" && find engine ravik/rvk cmake bench tests/support scripts/train-engine.sh \
      -type f -print0 | sort -z | xargs -0 sha1sum)
    c++ --version | head -n 1
    printf '%s\n' "$@"
  } | sha1sum | cut -d ' ' -f 1
}

# Builds everything with the engine library optimised for the counts of its
# training runs (cmake/QvEngineProfile.cmake). The instrumented library and
# the training programs are built and run first, in the same folder, when
# the counts are missing or were taken from other sources.
configure_and_build_trained() { # build-dir [cmake options...]
  local dir="$1"; shift
  local profile="$dir/engine-profile"
  local stamp
  stamp="$(engine_profile_stamp "$@")"
  if [[ "$(cat "$profile/stamp" 2>/dev/null)" != "$stamp" ]]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" -DQV_ENGINE_PROFILE=generate
    cmake --build "$dir" -j "$jobs" --target RavikApp qv_engine_node bench_MqttRoundTrip \
      bench_TcpRoundTrip bench_UdpRoundTrip bench_SerialRoundTrip bench_MessageRoundTrip \
      bench_GateThroughput bench_HttpServerRequests bench_ScriptCompile bench_ScriptMachine \
      bench_ValueBinaryForm
    rm -rf "$profile"
    echo "-- training the engine library (log: $profile/train.log)"
    "$root/scripts/train-engine.sh" "$dir" "$profile"
    echo "$stamp" > "$profile/stamp"
  fi
  configure_and_build "$dir" "$@" -DQV_ENGINE_PROFILE=use
}
