# Shared by the project's scripts: where things are and how to configure.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

configure_and_build() { # build-dir [cmake options...]
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

# What the libraries' run counts were taken from: the sources and build
# files of the engine, of the application and of the training programs, the
# training script, the compiler and the options. A change of the
# application retrains too: its objects are compiled with the counts.
engine_profile_stamp() { # cmake options...
  {
    (cd "$root" && find engine ravik designer cmake bench tests/support CMakeLists.txt scripts/train-engine.sh \
      -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cmake' -o -name CMakeLists.txt -o -name '*.sh' \) \
      -print0 | sort -z | xargs -0 sha1sum)
    c++ --version | head -n 1
    printf '%s\n' "$@"
  } | sha1sum | cut -d ' ' -f 1
}

# Builds everything with the engine library and the application's libraries
# optimised for the counts of their training runs
# (cmake/QvEngineProfile.cmake). The instrumented libraries are built and
# trained first, in the same folder, when the counts are missing
# or were taken from other sources.
configure_and_build_trained() { # build-dir [cmake options...]
  local dir="$1"; shift
  local profile="$dir/engine-profile"
  local stamp
  stamp="$(engine_profile_stamp "$@")"
  if [[ "$(cat "$profile/stamp" 2>/dev/null)" != "$stamp" ]]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" -DQV_ENGINE_PROFILE=generate
    "$root/scripts/train-engine.sh" "$dir" "$profile"
    echo "$stamp" > "$profile/stamp"
  fi
  configure_and_build "$dir" "$@" -DQV_ENGINE_PROFILE=use
}

# The clang build under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, with the fuzz targets beside the tests: one folder serves
# scripts/sanitize.sh and scripts/fuzz.sh. Under CI (CI=true) a compiler
# warning fails it too.
sanitizer_build="$root/build-san"

configure_sanitizer_build() { # [cmake options...]
  local werror=OFF
  [[ "${CI:-}" == true ]] && werror=ON
  CC=clang CXX=clang++ cmake -S "$root" -B "$sanitizer_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_BUILD_BENCH=OFF -DQV_WERROR=$werror "$@"
}
