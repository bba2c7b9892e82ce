#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it without installing it
# into the system: what it holds, that its dependencies were worked out and
# can be met, that lintian finds no error, and that the program unpacked
# into a throw-away root loads the engine library from that root.
#
# usage: debian-package.sh BUILD_DIR APP_ID
set -u
build=$1
app_id=$2
failures=0
# shellcheck source=tests/install/install-support.sh
. "$(dirname "$0")/install-support.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAILED: cpack -G DEB" >&2
  exit 1
fi
packages=("$work"/out/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "FAILED: cpack made ${#packages[@]} packages: ${packages[*]}" >&2
  exit 1
fi
deb=${packages[0]}

dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's/^\.//' >"$work/contents"
for file in /usr/bin/quorvel-designer /usr/lib/quorvel-designer/libRavikApp.so.2 \
            "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
            "/usr/share/mime/packages/$app_id.xml" "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
            "/usr/share/icons/hicolor/48x48/apps/$app_id.png" /usr/share/quorvel-designer/help/index.html \
            /usr/share/doc/quorvel-designer/copyright /usr/share/doc/quorvel-designer/changelog.gz; do
  grep -qxF "$file" "$work/contents" || fail "the package does not hold $file"
done
outside=$(grep -v '^/usr/' "$work/contents" | grep -vx '/\|/usr/')
[ -z "$outside" ] || fail "the package holds files outside /usr: $outside"
grep -q '\.so$' "$work/contents" && fail "the package holds a link for building against the engine: $(grep '\.so$' "$work/contents")"

depends=$(dpkg-deb --field "$deb" Depends)
for needed in libc6 libqt6widgets6 libqt6gui6 libcjson1 libfluidsynth3 timgm6mb-soundfont; do
  echo ", $depends," | grep -qE "[ ,]${needed}[ ,(]" || fail "the package does not depend on $needed: $depends"
done
# apt can meet every dependency (from what is installed or available).
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get cannot install the package: $(grep -E 'Depends:|^E:' "$work/apt.log" | tr '\n' ' ')"

# Its warnings are shown, its errors fail.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors in the package"
grep -v 'running with root privileges' "$work/lintian.log"

root=$work/root
dpkg-deb --extract "$deb" "$root"
libraries_resolve_inside "$root" "$root/usr/bin/quorvel-designer" "$build"
# Nothing packed names the build folder (a test program's path, a data
# folder of the build).
for file in "$root/usr/bin/quorvel-designer" "$root"/usr/lib/quorvel-designer/*; do
  [ -L "$file" ] && continue
  strings "$file" | grep -qF "$build" && fail "${file#"$root"} names the build folder $build"
done

[ "$failures" -eq 0 ] && echo "package $(basename "$deb") checked"
[ "$failures" -eq 0 ]
