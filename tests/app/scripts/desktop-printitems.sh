#!/usr/bin/env bash
# A design's print items edited as a user edits them: the design given at
# start holds two print items; View > 印刷项目... opens the editor with the
# current one chosen; the arrow key chooses the other, whose name is typed
# anew; OK makes it current; File > Save writes the design, and the console
# program reads the new name and the new current item back from it.
# Usage: desktop-printitems.sh PROGRAM KORVID DATA-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3")
output=${4:-}
needtools Xvfb xwininfo xdotool flock import iconv
scratch
D=$work/D
shot() { keepscreen "printitems-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log" "$work/korvid.log" "$work/listing.txt"; }
mkdir -p "$D" "$work/registry"
cp "$data/system.reg" "$work/registry/" || fail "the installation has no system.reg"
chmod 700 "$work"

# The design: a line and two print items, the first current; the core's
# texts are in code page 936.
iconv -f UTF-8 -t GBK >"$work/make.cmd" <<'CMD'
FROM 0,0 TO 100,0
DEFINE TYPES. TYPES.NITEMS TYPES.CITEM
DEFINE TYPES.I1. TYPES.I1.ID TYPES.I1.NAME$ TYPES.I1.OV$
DEFINE TYPES.I2. TYPES.I2.ID TYPES.I2.NAME$ TYPES.I2.OV$
SET TYPES.NITEMS = 2
SET TYPES.CITEM = 1
SET TYPES.I1.ID = 1
SET TYPES.I1.NAME$ = '单元 A'
SET TYPES.I1.OV$ = '1'
SET TYPES.I2.ID = 2
SET TYPES.I2.NAME$ = 'Unit B'
SET TYPES.I2.OV$ = ''
CMD
(cd "$D" && exec "$korvid" --save PI.QRD "$work/make.cmd") >"$work/korvid.log" 2>&1 || fail "korvid cannot make the design"
[ -s "$D/PI.QRD" ] || fail "korvid wrote no design"

startxserver
desktopenv "$data"
named() { xdotool search --name "$1" 2>/dev/null | head -n1; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
(cd "$D" && exec "$program" nosplash PI.QRD) >"$work/run.log" 2>&1 &
pid=$!
designup() { [ -n "$(named '^Ruxo Quorbyx - PI')" ] || ended; }
waitfor "$deadline" designup
ended && fail "the program ended at start-up"
main=$(named '^Ruxo Quorbyx - PI')
[ -n "$main" ] || fail "the design given at start is not shown"
mapped() { xwininfo -display "$display" -id "$main" 2>/dev/null | grep -q 'IsViewable'; }
waitfor "$deadline" mapped || fail "the design's window is not shown"
sleep 1
shot open

focuson() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }
editorup() { [ -n "$(named '^印刷项目属性$')" ]; }
editorgone() { [ -z "$(named '^印刷项目属性$')" ]; }
menu v i
waitfor "$deadline" editorup || fail "View > 印刷项目... opens no print items editor"
editor=$(named '^印刷项目属性$')
sleep 0.5
shot editor
# The focus starts in the item list: the arrow key chooses the second item,
# and the name edit, two tabs on, takes its new name.
focuson "$editor"
sleep 0.3
xdotool key Down
sleep 0.5
shot chosen
xdotool key Tab
sleep 0.2
xdotool key Tab
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 30 "Unit C"
sleep 0.3
shot renamed
xdotool key Return
waitfor "$deadline" editorgone || fail "OK does not close the print items editor"
sleep 0.5
menu f s
sleep 2
shot saved

printf "PRINT 'current ',TYPES.CITEM\nPRINT 'second ',TYPES.I2.NAME\$\n" >"$work/read.cmd"
"$korvid" --open "$D/PI.QRD" "$work/read.cmd" >"$work/listing.txt" 2>&1 || fail "korvid cannot read the saved design back"
grep -q '^ *current *2\b' "$work/listing.txt" || fail "OK did not make the chosen print item current"
grep -q '^ *second *Unit C' "$work/listing.txt" || fail "the renamed print item was not saved under its new name"

menu f x
exited() { ended; }
waitfor "$deadline" exited || fail "File > Exit does not end the program"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "print items edited, made current and saved"
