#!/bin/sh
# Makes the hatch preview samples of data/start from the command files in
# data/hatchpreview: each a hatch of a square, the second item of the
# section :S:U:U1, which the preview's selection picks and its command
# rebuilds. The square's sides are items 1, 3, 4 and 5 (a stand-in takes
# the number 2 while they are drawn) and move into the hatch's outline.
# Run after building korvid:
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
    echo "FROM 0,0 TO 1,1"
    echo "FROM ${length},0 TO ${length},${length}"
    echo "TO 0,${length}"
    echo "TO 0,0"
    echo "DELETE 2"
    echo "OLD :"
    echo "LOOPHATCH (:S:U:U1,1) (:S:U:U1,3..5) WIDTH 3 ITEMREF (:S:U:U1,2)"
  } > "$here/data/hatchpreview/hatchpreview_${name}square.cmd"
  out="$here/data/start/hatchpreview_${name}square.qrd"
  rm -f "$out"
  (cd "$tmp" && "$here/$korvid" --save "$out" "$here/data/hatchpreview/hatchpreview_${name}square.cmd" >/dev/null)
  rm -rf "$tmp"
done
