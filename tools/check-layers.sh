#!/bin/bash
# Fails on an include that points up the house. The floors are the folders of src/ in the order
# their CMakeLists.txt add them: src/CMakeLists.txt lists the top folders from the ground up, and
# within a folder its own files stand below its subfolders, which stand in the order they are
# added (study: common, media, pdf, viewer, detail). A file may include its own folder and any
# folder below it; an include of a higher one is printed with its line, and the check fails.
#
#   tools/check-layers.sh          (from anywhere in the clone; takes a second or two)
set -eu
cd "$(dirname "$0")/.."

# Prints the folders under src/ from the ground floor up.
floors() {
    local folder=$1 dir sub
    dir=src${folder:+/$folder}
    [ -z "$folder" ] || echo "$folder"
    [ -f "$dir/CMakeLists.txt" ] || return 0
    for sub in $(sed -n 's/^[[:space:]]*add_subdirectory(\([A-Za-z_/]*\)).*/\1/p' "$dir/CMakeLists.txt"); do
        floors "${folder:+$folder/}$sub"
    done
}

order=$(floors "")
unlisted=$(cd src && find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||; s|/[^/]*$||' | sort -u |
    while read -r dir; do
        echo "$order" | grep -qx "$dir" || echo "$dir"
    done)
if [ -n "$unlisted" ]; then
    echo "folders with sources that no CMakeLists.txt adds: $unlisted" >&2
    exit 1
fi

# shellcheck disable=SC2016 # awk's own variables
grep -rn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' src |
    awk -v order="$order" '
    BEGIN {
        n = split(order, rooms, "\n")
        for (i = 1; i <= n; i++) rank[rooms[i]] = i
    }
    # The floor of a path under src/: its folder, or the nearest enclosing folder that is one.
    function floor_of(path,    dir) {
        dir = path
        sub(/\/[^\/]*$/, "", dir)
        while (dir != "" && !(dir in rank)) {
            if (dir !~ /\//) return ""
            sub(/\/[^\/]*$/, "", dir)
        }
        return dir
    }
    {
        split($0, field, ":")
        file = field[1]; sub(/^src\//, "", file)
        included = $0; sub(/^[^"]*"/, "", included); sub(/".*$/, "", included)
        own = floor_of(file); target = floor_of(included)
        if (own == "" || target == "") next
        if (rank[target] > rank[own]) {
            printf "src/%s:%s: %s includes %s, a floor above it\n", file, field[2], own, included
            bad = 1
        }
    }
    END { exit bad }'
