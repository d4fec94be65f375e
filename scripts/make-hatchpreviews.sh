#!/bin/sh
# Makes the hatch preview samples of data/start from the command files in
# data/hatchpreview: each a square in the section :S:U:U1 whose second
# item the preview's selection picks. Run after building korvid:
#   scripts/make-hatchpreviews.sh [build/release/korvid/korvid]
set -e
korvid=${1:-build/release/korvid/korvid}
here=$(cd "$(dirname "$0")/.." && pwd)
for side in 1:25.4 5:127 25:25 125:125; do
  name=${side%%:*}
  length=${side#*:}
  tmp=$(mktemp -d)
  {
    echo "! The square of the hatch preview, ${name} units a side."
    echo "SECTION S"
    echo "SECTION U"
    echo "SECTION U1"
    echo "FROM 0,0 TO ${length},0"
    echo "TO ${length},${length}"
    echo "TO 0,${length}"
    echo "TO 0,0"
    echo "OLD :"
  } > "$here/data/hatchpreview/hatchpreview_${name}square.cmd"
  out="$here/data/start/hatchpreview_${name}square.qrd"
  rm -f "$out"
  (cd "$tmp" && "$here/$korvid" --save "$out" "$here/data/hatchpreview/hatchpreview_${name}square.cmd" >/dev/null)
  rm -rf "$tmp"
done
