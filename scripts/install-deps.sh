#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fuzz
# targets need. Quick when everything is already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  # engine dependencies
  libcjson-dev libmbedtls-dev
  # framework stand-in and application
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-serialport-dev nlohmann-json3-dev
  libgl-dev
  # tests, benchmarks and outside anchors
  libgtest-dev libgmock-dev libbenchmark-dev lua5.4
  xvfb xauth fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
