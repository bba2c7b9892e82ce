# shellcheck shell=bash
# Shell functions of the install tests; sourced, not run.

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The program and the engine library installed under ROOT load the engine
# library from ROOT and nothing from the build folder: the program's own
# search path finds it, without LD_LIBRARY_PATH.
# usage: libraries_resolve_inside ROOT PROGRAM BUILD_DIR
libraries_resolve_inside() {
  root=$1
  program=$2
  build=$3
  resolved=$(env -u LD_LIBRARY_PATH ldd "$program" 2>&1) || fail "ldd cannot read $program: $resolved"
  echo "$resolved" | grep -q 'not found' && fail "libraries of $program not found: $(echo "$resolved" | grep 'not found')"
  engine=$(echo "$resolved" | sed -n 's/^[[:space:]]*libRavikApp\.so\.[0-9]* => \([^ ]*\) .*/\1/p')
  case "$engine" in
    "$root"/*) ;;
    *) fail "the engine library of $program resolves to '$engine', not inside $root" ;;
  esac
  for file in "$program" "$engine"; do
    [ -f "$file" ] || continue
    if readelf -d "$file" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
      fail "$file searches the build folder: $(readelf -d "$file" | grep -E 'RPATH|RUNPATH')"
    fi
  done
}
