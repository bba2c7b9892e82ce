#!/usr/bin/env bash
# Cold start of the desktop application to its main window, offscreen:
# wall time from launching the process until it reports the main window
# shown, median of N runs (default 9). Each run starts in a fresh private
# home ("first start": data folders made, a fresh engine folder) and then
# once more in the same home ("second start"). Network gates stay off.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${APP:-$root/build/designer/quorvel-designer}"
runs="${1:-9}"

# Milliseconds from launch to the "main window shown" line.
one_start() {
    local home="$1" start end
    start=$(date +%s%N)
    end=$(env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
        QT_QPA_PLATFORM=offscreen QUORVEL_OFFLINE=1 \
        "$app" --report-start --quit-after-start 2>/dev/null |
        { read -r line && [ "$line" = "main window shown" ] && date +%s%N; cat >/dev/null; })
    [ -n "$end" ] || { echo "the application did not report its main window" >&2; exit 1; }
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

first=() second=()
for _ in $(seq "$runs"); do
    home="$(mktemp -d)"
    first+=("$(one_start "$home")")
    second+=("$(one_start "$home")")
    rm -rf "$home"
done
echo "first start:  median $(printf '%s\n' "${first[@]}" | median) ms of ${first[*]}"
echo "second start: median $(printf '%s\n' "${second[@]}" | median) ms of ${second[*]}"
