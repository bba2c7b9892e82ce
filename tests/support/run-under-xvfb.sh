#!/bin/sh
# Runs the Google tests of BINARY that match FILTER on a private X server,
# each in a process of its own as CTest runs them: Xvfb starts on a free
# display (it picks the number itself) before the first test and stops
# after the last, whatever happens. Exits non-zero when a test failed.
#
# usage: run-under-xvfb.sh BINARY FILTER
set -u
binary=$1
filter=$2

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT INT TERM

tries=0
until [ -s "$work/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
QT_QPA_PLATFORM=xcb
export DISPLAY QT_QPA_PLATFORM

# "Suite." lines, then "  Test" lines below each.
"$binary" --gtest_filter="$filter" --gtest_list_tests >"$work/list" || exit 1
suite=
: >"$work/names"
while IFS= read -r line; do
  case "$line" in
    " "*) echo "$suite$(echo "$line" | sed 's/^ *//; s/ .*//')" >>"$work/names" ;;
    *) suite=$line ;;
  esac
done <"$work/list"
if [ ! -s "$work/names" ]; then
  echo "no test matches $filter" >&2
  exit 1
fi

failed=0
while IFS= read -r name; do
  if "$binary" --gtest_filter="$name" </dev/null; then
    :
  else
    failed=$((failed + 1))
    echo "FAILED under Xvfb: $name" >&2
  fi
done <"$work/names"
echo "$(wc -l <"$work/names") tests under Xvfb on $DISPLAY, $failed failed"
[ "$failed" -eq 0 ]
