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
  qtkeychain-qt6-dev
  libgl-dev
  # the note player of the sound designer: a synthesiser and a General MIDI sound font
  libfluidsynth-dev timgm6mb-soundfont
  # update downloads and the HTTPS requests of the framework; the update packages' zip files
  libcurl4-openssl-dev libarchive-dev
  # checksums of the script editor's recovery files
  zlib1g-dev
  # tests, benchmarks and outside anchors
  libgtest-dev libgmock-dev libbenchmark-dev lua5.4
  # LuaJIT, run as its interpreter alone (luajit -joff), is the script machine benchmark's second anchor
  luajit
  # msgpack-c packs and unpacks the binary form benchmark's values beside cJSON
  libmsgpack-dev
  openssl
  xvfb xauth fonts-dejavu-core locales
  # MQTT broker (with mosquitto_passwd) for the MQTT tests
  mosquitto
  # HTTP tests: curl as an independent client, python3 -m http.server as an independent server
  curl python3
  # HTTP server benchmark: wrk as load, nginx-light as the outside anchor
  wrk nginx-light
  # mosquitto_pub and mosquitto_sub play the mobile app and other clients in the MQTT tests
  mosquitto-clients
  # pty pairs that stand in for USB serial devices in the serial gate tests
  socat
  # measures the sound the note player renders into files
  sox
  # the application's icon as SVG (drawn at build time)
  qt6-svg-dev
  # the install tests: the desktop entry, AppStream and document type tools,
  # xdg-mime with its type look-up, the window list of the X server, the
  # Debian package's tools
  desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl x11-utils file
  lintian dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so tests can show that number texts never
# depend on the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
