#!/usr/bin/env bash
# Installs the application into a temporary DESTDIR and uses it as a desktop
# would: validates its desktop entry and AppStream description, registers
# its document types and entry in a temporary XDG data home, asks which type
# each document the application writes is and which program opens it, and
# starts the installed program the way the entry says on each document
# under a private X server (Xvfb), waiting for the window that the
# document's type names.
#
# usage: desktop-journey.sh BUILD_DIR SAMPLES_PROGRAM APP_ID
set -u
build=$1
samples_program=$2
app_id=$3
failures=0
# shellcheck source=tests/install/install-support.sh
. "$(dirname "$0")/install-support.sh"

work=$(mktemp -d)
xvfb=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

root=$work/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAILED: cmake --install into $root" >&2
  exit 1
fi
share=$root/usr/share
entry=$share/applications/$app_id.desktop
program=$root/usr/bin/quorvel-designer

# What the desktop and the program itself look for, where they look for it.
for file in "$program" "$entry" "$share/metainfo/$app_id.metainfo.xml" "$share/mime/packages/$app_id.xml" \
            "$root/usr/bin/../share/quorvel-designer/help/index.html" \
            "$share/icons/hicolor/scalable/apps/$app_id.svg"; do
  [ -f "$file" ] || fail "not installed: ${file#"$root"}"
done
for side in 16 22 24 32 48 64 128 256 512; do
  icon=$share/icons/hicolor/${side}x$side/apps/$app_id.png
  size=$(file -b "$icon" 2>/dev/null | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
  [ "$size" = "${side}x$side" ] || fail "the ${side}x$side icon is '$size': $(file -b "$icon" 2>&1)"
done
libraries_resolve_inside "$root" "$program" "$build"

desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree $root"

# A temporary XDG data home that holds only what was installed; the
# system's own types (JSON, e-books) stay visible below it.
data=$work/data
mkdir -p "$data" "$work/config" "$work/home"
cp -r "$share/applications" "$share/mime" "$share/icons" "$data/"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export XDG_DATA_HOME=$data XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/config
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
update-mime-database "$data/mime" || fail "update-mime-database $data/mime"
update-desktop-database "$data/applications" || fail "update-desktop-database $data/applications"

docs=$work/documents
mkdir -p "$docs"
QT_QPA_PLATFORM=offscreen "$samples_program" "$docs" || fail "$samples_program $docs"
cp "$docs/remote.mobi" "$docs/remote-without-extension"
# An e-book shares the mobile designs' extension; its content says which
# it is.
{ head -c 60 /dev/zero; printf 'BOOKMOBI'; head -c 200 /dev/zero; } >"$docs/novel.mobi"

while read -r document type opened; do
  found=$(xdg-mime query filetype "$docs/$document" 2>&1)
  [ "$found" = "$type" ] || fail "xdg-mime names $document '$found', not $type"
  [ "$opened" = "-" ] && continue
  default=$(xdg-mime query default "$type" 2>&1)
  [ "$default" = "$app_id.desktop" ] || fail "xdg-mime opens $type with '$default', not $app_id.desktop"
done <<'TYPES'
hall.dash application/x-quorvel-dash opened
screen.disp application/x-quorvel-disp opened
remote.mobi application/x-quorvel-mobi opened
lamp.pix image/x-quorvel-pix opened
strip.picx application/x-quorvel-picx -
remote-without-extension application/x-quorvel-mobi -
novel.mobi application/x-mobipocket-ebook -
TYPES

# The private X server.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  cat "$work/xvfb.log" >&2
  echo "FAILED: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY QT_QPA_PLATFORM=xcb

# The titles of the program's windows that are on the screen, one a line.
shown_windows() {
  xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) ".*/\1/p' | while read -r id; do
    info=$(xwininfo -id "$id" 2>/dev/null)
    echo "$info" | grep -q 'Map State: IsViewable' || continue
    echo "$info" | sed -n 's/^xwininfo: Window id: 0x[0-9a-f]* "\(.*\)"$/\1/p'
  done | sort
}

# Starts the installed program as the entry's Exec line says, with
# --offline after the program's name and %F standing for the documents;
# waits until a window titled TITLE is on the screen and the windows have
# settled, then writes their titles into the file SHOWN and ends the
# program. usage: run_entry TITLE SHOWN [DOCUMENT]
run_entry() {
  title=$1
  shown=$2
  shift 2
  read -r -a exec_line <<<"$(sed -n 's/^Exec=//p' "$entry")"
  command=("${exec_line[0]}" --offline)
  for word in "${exec_line[@]:1}"; do
    if [ "$word" = "%F" ]; then command+=("$@"); else command+=("$word"); fi
  done
  PATH=$root/usr/bin:$PATH "${command[@]}" >"$work/program.log" 2>&1 </dev/null &
  program_pid=$!
  seen=
  for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || break
    if shown_windows | grep -qxF "$title"; then
      seen=yes
      break
    fi
    sleep 0.2
  done
  # Settled: the same windows for two seconds running.
  shown_windows >"$shown"
  steady=0
  for _ in $(seq 60); do
    [ "$steady" -ge 4 ] && break
    sleep 0.5
    shown_windows >"$shown.now"
    if cmp -s "$shown" "$shown.now"; then steady=$((steady + 1)); else steady=0; fi
    mv "$shown.now" "$shown"
  done
  if [ -z "$seen" ]; then
    fail "${*:-no document}: no window \"$title\"; on the screen: $(tr '\n' ',' <"$shown")"
    cat "$work/program.log" >&2
  fi
  maps=$(cat "/proc/$program_pid/maps" 2>/dev/null)
  echo "$maps" | grep -qF "$root/usr/lib/quorvel-designer/libRavikApp.so" ||
    fail "${*:-no document}: the running program did not load the installed engine library"
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=
}

# Without a document the program opens what it opens at every start; a
# document adds its own window and nothing else: no message that it
# failed. A page design opens in the page designer, which takes the
# file's name as its title once the design has loaded.
run_entry "Quorvel Designer" "$work/at-start"
while read -r document title; do
  run_entry "$title" "$work/with-document" "$docs/$document"
  { cat "$work/at-start"; echo "$title"; } | sort -u >"$work/expected"
  extra=$(comm -13 "$work/expected" "$work/with-document" | tr '\n' ',')
  missing=$(comm -23 "$work/expected" "$work/with-document" | tr '\n' ',')
  [ -z "$extra$missing" ] || fail "$document: windows besides those at start and \"$title\": '$extra', missing: '$missing'"
done <<'WINDOWS'
hall.dash hall.dash
screen.disp screen.disp
remote.mobi remote.mobi
lamp.pix Picture Viewer
WINDOWS

[ "$failures" -eq 0 ] && echo "installed and opened as the desktop opens it"
[ "$failures" -eq 0 ]
