#!/usr/bin/env bash
# The engine's layers only look down: a file under engine/<layer> includes
# engine headers only from its own layer and the layers before it in Layers,
# and of the plug-in interface only ravik/rvk. Lists every include that breaks
# this and fails when there is one.
#
#   scripts/check-engine-layers.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

# From the bottom up; engine/assembly wires the whole engine together.
Layers="value binding script system io drivers host assembly"

cd "$root"
{
    for folder in engine/*/; do
        echo "folder:${folder%/}"
    done
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' engine || true
} | awk -v layers="$Layers" '
    BEGIN {
        n = split(layers, names, " ")
        for (i = 1; i <= n; i++)
            rank[names[i]] = i
    }
    /^folder:/ {
        folder = substr($0, 8)
        split(folder, part, "/")
        if (!(part[2] in rank)) {
            print folder ": a folder outside the layers of scripts/check-engine-layers.sh"
            broken = 1
        }
        next
    }
    {
        split($0, where, ":")
        split(where[1], from, "/")
        if (!(from[2] in rank))
            next # reported with its folder
        target = $0
        sub(/^[^"]*"/, "", target)
        sub(/".*$/, "", target)
        split(target, to, "/")
        if (to[1] == "engine" && (to[2] in rank) && rank[to[2]] <= rank[from[2]])
            next
        if (to[1] == "ravik" && to[2] == "rvk")
            next
        print $0
        broken = 1
    }
    END {
        if (broken) {
            print "The includes above break the engine'"'"'s layers (" layers "):"
            print "a file includes its own layer, the layers before it and ravik/rvk only."
            exit 1
        }
        print "Engine layers look only down (" layers ")."
    }'
