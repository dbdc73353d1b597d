#!/usr/bin/env bash
# Makes apt able to fetch Debian's source packages: adds a deb-src entry beside each deb entry the
# machine has (a minimal Debian has deb lines only). Does nothing where source indexes are set up.
# Usage: deb-src.sh (as root or through sudo); then apt-get source works.
set -euo pipefail

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
target=/etc/apt/sources.list.d/cardrw-deb-src.sources

if apt-get indextargets --format '$(CREATED_BY)' | grep -qx Sources; then
    exit 0
fi
if [ ! -f "$target" ]; then
    entries=$(mktemp)
    trap 'rm -f "$entries"' EXIT
    # deb822 files: each stanza again with "Types: deb-src".
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$target" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb($|[ \n])/ && /(^|\n)URIs:[^\n]*debian/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$entries"
    done
    # One-line files: each "deb" line again as a stanza.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" && $2 ~ /debian/ {
                 uri = $2; suite = $3; comps = ""; for (i = 4; i <= NF; i++) comps = comps " " $i
                 printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\n\n", uri, suite, comps }' \
            "$f" | sed 's/\[[^]]*\] *//' >>"$entries"
    done
    [ -s "$entries" ] || { echo "no Debian deb entry found to add deb-src entries for" >&2; exit 1; }
    "${sudo[@]}" install -m 644 "$entries" "$target"
    echo "Added $target"
fi
"${sudo[@]}" apt-get update -qq
