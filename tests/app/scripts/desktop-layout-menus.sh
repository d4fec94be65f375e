#!/usr/bin/env bash
# The menus follow the window on a virtual display, as a designer meets
# them: a drawing comes in as a layout (through an import tuning that says
# so) and its window has the manufacturing menus: View > (L) opens the
# layout layers, which no design's View menu has. A new design's window then
# has the design menus back: Information > (A) opens the area report, and a
# layout has no Information menu. Pictures of the open menus and of the
# bars go to the output folder.
# Usage: desktop-layout-menus.sh PROGRAM DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") data=$(realpath "$2") source=$(realpath "$3")
output=${4:-}
needtools Xvfb xwininfo xdotool flock import
scratch
shot() { keepscreen "layout-menus-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
# A block of a 100 by 50 rectangle placed once, and a knife line below it.
cp "$source/tests/app/data/ONEUP.DXF" "$D/SHEET.DXF"
layouttuning

openlayout
sleep 1


# The layout's window: its bars, and the manufacturing menu open.
shot layout
keys alt+m
shot layout-production-menu
keys Escape Escape
# View > (L)拼版层... (the layout layers).
keys alt+v
shot layout-view-menu
keys l
opens '^拼版层$' "the layout's View > (L)"
shot layout-layers
answer "$opened" Escape
gone() { [ -z "$(named '^拼版层$')" ]; }
waitfor "$deadline" gone || fail "the layout layers stay after Esc"

# File > (N)新建 with its first kind, a design: a design's window, and the
# design menus with it.
keys alt+f n
opens '^新建$' "the layout's File > (N)"
shot new-kind
answer "$opened" Return
designup() { [ -n "$(named '^Ruxo Quorbyx - Design1')" ]; }
waitfor "$deadline" designup || fail "File > New opened no design from the layout's window"
main=$(named '^Ruxo Quorbyx - Design1')
sleep 1
shot design
keys alt+i
shot design-information-menu
keys a
opens '^面积$' "the design's Information > (A)"
shot design-area
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "2 passed, 0 failed"
