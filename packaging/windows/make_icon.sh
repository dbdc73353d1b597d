#!/usr/bin/env bash
# Makes a Windows icon (.ico) of the sizes Explorer and the Start menu use from one SVG.
# Usage: make_icon.sh ICON.svg OUT.ico
set -euo pipefail
svg=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 24 32 48 64; do
    rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$svg"
    pngs+=("$work/$size.png")
done
# The largest is kept as PNG inside the icon, as Windows does for 256 pixels.
rsvg-convert -w 256 -h 256 -o "$work/256.png" "$svg"
icotool -c -o "$out.tmp" "${pngs[@]}" --raw="$work/256.png"
mv "$out.tmp" "$out"
