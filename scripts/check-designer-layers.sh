#!/usr/bin/env bash
# The application's layers only look down. Every folder of designer/ sits
# in one of the layers below, and a file includes designer/ headers only
# from its own layer and the layers under it. Windows reach the main
# window through its header alone. The framework layer ravik/ includes
# neither the engine nor the application. Lists every include that breaks
# this and fails when there is one.
#
#   scripts/check-designer-layers.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

# From the bottom up: the services, the window parts they share, the
# windows, and the composition root, which alone creates and connects the
# windows (designer/main.cpp starts it).
Services="core json prefs app"
Parts="ui dialogs menus catalogue codeeditor valuetools"
Windows="mainwindow panes editors messagepage macropage composer monitor viewers firmware prefswin help desktop
         pagedesign leddesign sound cloud"
Shell="shell"
MainWindowHeader="designer/mainwindow/winQVDesigner.h"

cd "$root"
{
    for folder in designer/*/; do
        echo "folder:${folder%/}"
    done
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' designer ravik || true
} | awk -v services="$Services" -v parts="$Parts" -v windows="$Windows" -v shell="$Shell" \
        -v mainHeader="$MainWindowHeader" '
    function rankAll(list, r,    n, i, names) {
        n = split(list, names, /[[:space:]]+/)
        for (i = 1; i <= n; i++)
            if (names[i] != "")
                rank[names[i]] = r
    }
    function fail(line, why) {
        print line "  <- " why
        broken = 1
    }
    BEGIN {
        gsub(/[[:space:]]+/, " ", windows)
        rankAll(services, 1)
        rankAll(parts, 2)
        rankAll(windows, 3)
        rankAll(shell, 4)
        layer[1] = "services"; layer[2] = "window parts"; layer[3] = "windows"; layer[4] = "composition root"
    }
    /^folder:/ {
        folder = substr($0, 8)
        split(folder, part, "/")
        if (!(part[2] in rank))
            fail(folder, "a folder outside the layers of scripts/check-designer-layers.sh")
        next
    }
    {
        split($0, where, ":")
        n = split(where[1], from, "/")
        target = $0
        sub(/^[^"]*"/, "", target)
        sub(/".*$/, "", target)
        split(target, to, "/")
        if (from[1] == "ravik") {
            if (to[1] == "engine" || to[1] == "designer")
                fail($0, "the framework layer includes neither the engine nor the application")
            next
        }
        if (to[1] != "designer")
            next
        # designer/main.cpp starts the composition root.
        fromRank = (n == 2) ? rank[shell] : rank[from[2]]
        if (n > 2 && !(from[2] in rank))
            next # reported with its folder
        if (!(to[2] in rank)) {
            fail($0, "includes a folder outside the layers")
            next
        }
        if (rank[to[2]] > fromRank) {
            fail($0, "the " layer[fromRank] " may not include the " layer[rank[to[2]]])
            next
        }
        if (to[2] == "mainwindow" && from[2] != "mainwindow" && n > 2 && rank[from[2]] == rank["mainwindow"] \
            && target != mainHeader)
            fail($0, "windows reach the main window through " mainHeader " only")
    }
    END {
        if (broken) {
            print "The includes above break the application'"'"'s layers:"
            print "services (" services "), window parts (" parts "),"
            print "windows (" windows "), composition root (" shell ")."
            exit 1
        }
        print "Application layers look only down; ravik/ includes neither engine/ nor designer/."
    }'
