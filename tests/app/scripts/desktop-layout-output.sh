#!/usr/bin/env bash
# The die output of a sheet layout made through its menus on a virtual
# display: File > New makes a layout, Production > Manual layout > Add
# one-ups takes the carton, Edit > Create layer makes the layer OUT;
# Production > Output > Make takes the dialog's own choices and the window
# then shows the output alone; Output > Information tells its size;
# registration marks are put at its corners, hidden with the output by
# Output > Show/Hide and shown with it again, and taken off; made again of
# the left half alone, the window shows half the carton and File > Print
# prints that half; made whole again,
# Output > Copy to layer copies it into OUT, which the window shows with the
# layout again; File > Save writes the layout, and the console finds the
# output's copy in OUT of the saved file, its cut and crease rules as long
# as the carton's. Pictures of the steps go to the output folder.
# Usage: desktop-layout-output.sh PROGRAM CONSOLE DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layoutsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert compare pdftoppm
scratch
picture() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
shot() { keepscreen "layout-output-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log"; }
D=$work/D
mkdir -p "$D" "$work/registry"
(cd "$D" && "$korvid" --save carton.qrd "$source/examples/carton.cmd") >/dev/null ||
  fail "the console cannot make the carton"

startprogram

# The pixels of the die's lines on the screen.
lines() {
  picture || fail "no picture of the screen"
  convert "$work/screen.png" -format %c histogram:info:- |
    awk '/#000080/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
# The pixels in which two pictures of the layout's drawing area differ (the
# status bar and the design-check panel left out).
differ() {
  convert "$1" -crop 760x640+40+90 +repage "$work/a.png" &&
    convert "$2" -crop 760x640+40+90 +repage "$work/b.png" &&
    compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | awk '{ print int($1) }'
}
changes() { picture && [ "$(differ "$work/before.png" "$work/screen.png")" -ge "${1:-300}" ]; }
remember() { picture && cp "$work/screen.png" "$work/before.png"; }

# File > New: a layout, its machines answered.
keys alt+f n
opens '^新建$' "File > New"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
opens '^拼版设置$' "the new layout"
answer "$opened" Return
opens '^Ruxo Quorbyx - LAYOUT1 - mfg' "the new layout after its machines"
main=$opened
nobox new "the new layout"

# The carton as the layout's one-up.
remember
keys alt+m m a
opens '^添加单模$' "Production > Manual layout > Add one-ups"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 carton.qrd
xdotool key Return
closes '^添加单模$' "the one-up's file dialog stays after carton.qrd was chosen"
drawn() { [ "$(lines)" -ge 1500 ] && changes; }
waitfor "$deadline" drawn || fail "the carton is not drawn"
nobox oneup "adding the carton"
shot oneup

# Edit > Create layer: the layer OUT, made current.
keys alt+e l
opens '^创建层$' "Edit > Create layer"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool type --delay 30 OUT
xdotool key Return
closes '^创建层$' "the new layer's dialog stays"
nobox layer "creating the layer"

# Production > Output > Make: the dialog's own choices (the view's layers,
# kind 1, no window) make the output, which the window shows alone.
remember
keys alt+m o m
opens '^生成临时输出$' "Production > Output > Make"
shot make-dialog
answer "$opened" Return
closes '^生成临时输出$' "the output's dialog stays"
# The output lies where the carton lies: only the status bar tells.
said() { picture && [ "$(compare -metric AE "$work/before.png" "$work/screen.png" null: 2>&1 | awk '{ print int($1) }')" -ge 100 ]; }
waitfor "$deadline" said || fail "making the output leaves the window as it was"
nobox made "making the output"
[ "$(lines)" -ge 1000 ] || fail "the output shown alone draws no die lines ($(lines) pixels)"
shot made

# Output > Information: the pages and the output's size.
keys alt+m o q
box=
told() { box=$(box); [ -n "$box" ]; }
waitfor "$deadline" told || fail "Output > Information says nothing"
shot information
answer "$box" Return
nobox information-closed "the information's box"

# Registration marks at the output's corners, then all taken off again.
remember
keys alt+m o r
opens '^套准标记$' "Output > Registration marks"
answer "$opened" Return
closes '^套准标记$' "the marks' dialog stays"
waitfor "$deadline" changes 60 || fail "the registration marks are not drawn"
nobox marks "adding registration marks"
shot marks
cp "$work/before.png" "$work/unmarked.png"
cp "$work/screen.png" "$work/marked.png"
unmarked() { picture && [ "$(differ "$work/unmarked.png" "$work/screen.png")" -lt 100 ]; }
marked() { picture && [ "$(differ "$work/marked.png" "$work/screen.png")" -lt 100 ]; }
# The marks are the output's alone: Output > Show/Hide gives the window its
# layers back without them, and shows them again with the output.
keys alt+m o s
waitfor "$deadline" unmarked || fail "hiding the output leaves its marks drawn"
nobox hidden "hiding the output"
shot hidden
keys alt+m o s
waitfor "$deadline" marked || fail "showing the output again does not draw its marks"
nobox shown "showing the output again"
keys alt+m o e
waitfor "$deadline" unmarked || fail "removing the registration marks leaves them drawn"
nobox unmarked "removing the registration marks"

# The output of the window's left half (X up to 128): the window shows half
# the carton, and File > Print to the PDF file destination prints that half
# alone, a drawing taller than wide where the carton is wider than tall.
remember
keys alt+m o m
opens '^生成临时输出$' "Production > Output > Make, limited to a window"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key alt+w Tab ctrl+a
xdotool type --delay 30 -- -10
xdotool key Tab ctrl+a
xdotool type --delay 30 128
xdotool key Tab ctrl+a
xdotool type --delay 30 -- -10
xdotool key Tab ctrl+a
xdotool type --delay 30 300
shot window-dialog
xdotool key Return
closes '^生成临时输出$' "the output's dialog stays"
waitfor "$deadline" changes || fail "the output of half the carton looks as the whole one"
nobox half "making the output of a window"
shot half
keys alt+f p
opens '^打印$' "the layout's File > Print"
answer "$opened" Return
opens '^打印到文件$' "printing the layout"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 HALF.PDF
xdotool key Return
printed() { [ -s "$D/HALF.PDF" ]; }
waitfor "$deadline" printed || fail "the layout's print wrote no HALF.PDF"
sleep 1
nobox printed "printing the output"
pdftoppm -r 72 -png -singlefile "$D/HALF.PDF" "$work/page" || fail "the printed PDF cannot be read"
[ -n "$output" ] && cp "$work/page.png" "$output/layout-output-page.png"
ink=$(convert "$work/page.png" -colorspace gray -threshold 60% -trim -format '%w %h' info:)
set -- $ink
[ $# -eq 2 ] && [ $(($1 * 10)) -lt $(($2 * 8)) ] || fail "the printed page is not the half carton the output holds ($ink)"
# Made again without the window, the output is the whole carton.
remember
keys alt+m o m
opens '^生成临时输出$' "Production > Output > Make, the window let go"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key alt+w
sleep 0.3
shot whole-dialog
xdotool key Return
closes '^生成临时输出$' "the output's dialog stays"
waitfor "$deadline" changes || fail "the output made again without the window is still half the carton"
nobox whole "making the whole output again"

# Output > Copy to layer: into OUT, the current layer; the layout is drawn
# again with it.
remember
keys alt+m o c
opens '^复制到层$' "Output > Copy to layer"
shot copy-dialog
answer "$opened" Return
closes '^复制到层$' "the copy's dialog stays"
waitfor "$deadline" changes || fail "copying the output leaves the window as it was"
nobox copied "copying the output to OUT"
shot copied

# File > Save, and the console reads the saved layout: the output's copy is
# in OUT, and the layout's rules are the carton's one-up and that copy, each
# as long as the carton's (1199.4 mm of cuts, 964.8 mm of creases).
keys alt+f s
opens '^另存为$' "File > Save of the new layout"
xdotool windowfocus --sync "$opened" 2>/dev/null || xdotool windowfocus "$opened"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 OUTPUT.MFG
xdotool key Return
titled() { [ -n "$(named "^Ruxo Quorbyx - OUTPUT - mfg $D/\$")" ]; }
waitfor "$deadline" titled || fail "the title does not follow the saved layout"
[ -s "$D/OUTPUT.MFG" ] || fail "OUTPUT.MFG was not written"
cat >"$work/read.cmd" <<'CMD'
PRINT 'Copy ',NUMTEXT(SECEXISTS(:L1O1:U1),1,0,0)
PRINT 'Cut ',NUMTEXT(LTLENGTH(1,1),1,1,0)
PRINT 'Crease ',NUMTEXT(LTLENGTH(2,1),1,1,0)
CMD
cp "$D/OUTPUT.MFG" "$work/COPY.MFG"
read=$("$korvid" --layout --open "$work/COPY.MFG" "$work/read.cmd" 2>&1) || fail "the console cannot read the saved layout: $read"
echo "$read" | grep -qx 'Copy 1' || fail "the saved layout holds no copy of the output in OUT: $read"
echo "$read" | grep -qx 'Cut 2398.8' || fail "the copy in OUT does not hold the carton's cut rules: $read"
echo "$read" | grep -qx 'Crease 1929.6' || fail "the copy in OUT does not hold the carton's crease rules: $read"

keys alt+f x
sleep 1
w=$(box)
[ -n "$w" ] && answer "$w" n
waitfor "$deadline" ended || fail "File > Exit leaves the program running"
wait "$pid"
status=$?
pid=
[ $status -eq 0 ] || fail "the program ended with status $status after File > Exit"
echo "6 passed, 0 failed"
