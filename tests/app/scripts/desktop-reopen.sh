#!/usr/bin/env bash
# A carton made by the console, opened in the program on a virtual display
# as a designer opens it: a distance dimension added (the tool's offer of a
# dimension layer answered 是), File > Save As under a new name, File >
# Close, the design again from the recent list: the carton and its
# dimension are both on screen and in the print preview, and the console
# finds in the file the carton's items as they were and the dimension in
# its layer. A second
# dimension saved with Ctrl+S: the file records its own name, nothing of
# the save is left beside it. A design cut short, a text file named like
# a design and a drawing exchange file cut short are opened: each is
# refused with a message that names it and says why, and the program goes
# on with the design it has. File > Exit of the saved
# design asks nothing.
# Usage: desktop-reopen.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert compare
scratch
D=$work/D
# The screen at a step, kept for the one who reads the log.
shot() { keepscreen "reopen-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/xvfb.log" "$work/listing.txt"; }
mkdir -p "$D"
(cd "$D" && "$korvid" --save CARTON.QRD "$source/examples/carton.cmd") >/dev/null 2>&1 || fail "korvid cannot make the carton"
# A copy cut short in its middle, and a text file under a design's name.
head -c "$(($(stat -c %s "$D/CARTON.QRD") / 2 + 13))" "$D/CARTON.QRD" >"$D/TRUNC.QRD"
printf 'Notes on the carton\nnot a design\n' >"$D/NOTES.QRD"
head -c "$(($(stat -c %s "$source/tests/korvid/data/PLAN.DXF") / 2))" "$source/tests/korvid/data/PLAN.DXF" >"$D/CUT.DXF"
printf 'LIST ALL\n' >"$work/list.cmd"
# The console's listing of a design, without the line naming its file.
listing() { "$korvid" --open "$1" "$work/list.cmd" 2>&1 | grep -v '^Contents of .* in file '; }
listing "$D/CARTON.QRD" >"$work/carton.txt"
[ "$(grep -c '^ *[0-9]' "$work/carton.txt")" -gt 20 ] || fail "korvid lists no carton"
startxserver
desktopenv "$data"
# No registry folder of the tests: the system settings are the
# installation's (its shortcut profile among them), the user's are new.
unset QUORBYX_REGISTRY_DIR
mkdir -p "$work/cfg"
export XDG_CONFIG_HOME=$work/cfg
chmod 700 "$work"

named() { xdotool search --name "$1" 2>/dev/null | head -n1; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
title() { echo "Ruxo Quorbyx - $1 - qrd $D/"; }
titled() { [ -n "$(named "^$(title "$1")\$")" ]; }
(cd "$D" && exec "$program" nosplash CARTON.QRD) >"$work/run.log" 2>&1 &
pid=$!
up() { titled CARTON || ended; }
waitfor "$deadline" up
ended && fail "the program ended at start-up"
main=$(named "^$(title CARTON)\$")
mapped() { xwininfo -display "$display" -id "$main" 2>/dev/null | grep -q 'IsViewable'; }
waitfor "$deadline" mapped || fail "the design window is not shown"

# There is no window manager: the keys go where the focus is set.
focuson() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }
# Esc twice: the tool asks for a new start, then gives way to selection.
leavetool() {
  xdotool key Escape
  sleep 0.2
  xdotool key Escape
  sleep 0.4
}
# A message box of the program's (captioned with the program's name, as
# the frame is while no design is open), or none.
box() {
  local w
  for w in $(xdotool search --name '^Ruxo Quorbyx$' 2>/dev/null); do
    [ "$w" != "$main" ] && xwininfo -display "$display" -id "$w" 2>/dev/null | grep -q IsViewable && { echo "$w"; return; }
  done
}
answerbox() {
  local w=
  waitfor 10 boxup
  w=$(box)
  [ -z "$w" ] && return 1
  focuson "$w"
  xdotool key Return
  sleep 0.5
}
boxup() { [ -n "$(box)" ]; }
# Pixels of one colour on the whole screen: the cut lines are navy, the
# creases blue, the dimensions teal.
screen() { import -display "$display" -window root "$work/$1.png" 2>/dev/null; }
pixels() { convert "$work/$1.png" -format %c histogram:info:- | awk -v c="$2" '$0 ~ c { sub(":", "", $1); n += $1 } END { print n + 0 }'; }
settled() {
  screen "$1"
  sleep 0.3
  screen "$1.again"
  [ "$(compare -metric AE "$work/$1.png" "$work/$1.again.png" null: 2>&1 | awk '{ print int($1) }')" -eq 0 ]
}
waitfor "$deadline" settled opened || fail "the carton's window does not settle"
cuts=$(pixels opened '#000080')
[ "$cuts" -gt 500 ] || fail "the carton is not drawn ($cuts pixels of its cut lines)"
shot opened
# The carton's longest run of cut line across the screen: the row with the
# most cut pixels, and the two ends of the run, where the tool takes the
# ends of the lines there.
read -r ly lx1 lx2 <<<"$(convert "$work/opened.png" -fill white +opaque '#000080' txt:- 2>/dev/null |
  awk -F'[,: ]+' '/#000080/ { n[$2]++; x[$2, n[$2]] = $1 }
    END { for (y in n) if (n[y] > best) { best = n[y]; row = y }
      if (best >= 60) print row, x[row, 1], x[row, best] }')"
[ -n "${lx2:-}" ] || fail "the carton's outline is not found on screen"
# Where its line goes: a spot of empty paper off that row, away from any
# line the click could take for the place to extend to.
blank() {
  [ "$(convert "$work/opened.png" -crop "21x21+$(($1 - 10))+$(($2 - 10))" -format %c histogram:info:- | grep -vc '#FFFFFF')" -eq 0 ]
}
spot() {
  local k x
  for k in 1 7 2 6 3 5 4; do
    x=$((lx1 + (lx2 - lx1) * k / 8))
    blank "$x" $(($1)) && { echo "$x $(($1))"; return; }
  done
}
read -r px py <<<"$(spot $((ly - 40)))"
read -r qx qy <<<"$(spot $((ly + 40)))"
[ -n "${py:-}" ] && [ -n "${qy:-}" ] || fail "no empty paper beside the carton's row $ly for the dimensions"
echo "the dimensions go from $lx1 to $lx2 along row $ly, placed at $px,$py and $qx,$qy"
# Carton and dimension both in sight: most of the cut lines and some teal.
bothshown() {
  settled "$1" && [ "$(pixels "$1" '#000080')" -ge $((cuts * 9 / 10)) ] && [ "$(pixels "$1" '#008080')" -gt 40 ]
}

# The distance dimension: its two ends across the carton's top, then where
# its line goes. The carton has no dimension layer yet: the tool offers one.
menu t d d
answerbox || fail "the dimension tool does not offer a dimension layer"
# The tool takes its first point once the question has gone.
sleep 1
clickat "$lx1" "$ly"
clickat "$lx2" "$ly"
clickat "$px" "$py"
leavetool
waitfor "$deadline" bothshown dimensioned || fail "the carton or its dimension is not in sight after the dimension (windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | sort -u | tr '\n' ','))"
shot dimensioned

# File > Save As under a new name.
menu f a
dialogup() { dialog=$(named '^另存为$'); [ -n "$dialog" ]; }
waitfor "$deadline" dialogup || fail "File > Save As shows no dialog"
focuson "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 DAY1
xdotool key Return
waitfor "$deadline" titled DAY1 || fail "the title does not follow the new name"
main=$(named "^$(title DAY1)\$")
[ -s "$D/DAY1.QRD" ] || fail "DAY1.QRD was not written"
grep -aq 'saving-' "$D/DAY1.QRD" && fail "DAY1.QRD records the name of a temporary file"
grep -aq 'DAY1\.QRD' "$D/DAY1.QRD" || fail "DAY1.QRD does not record its own name"
# The console finds the carton's items as they were and one dimension in
# a layer of its own.
listing "$D/DAY1.QRD" >"$work/listing.txt"
head -n "$(wc -l <"$work/carton.txt")" "$work/listing.txt" | cmp -s - "$work/carton.txt" ||
  fail "the saved design does not hold the carton as it was"
[ "$(grep -c ' Dist' "$work/listing.txt")" -eq 1 ] || fail "the saved design does not hold one distance dimension"
grep -q '^Contents of O1' <("$korvid" --open "$D/DAY1.QRD" "$work/list.cmd" 2>&1) ||
  fail "the dimension is not in a layer of its own"

# File > Close, then the design again from the File menu's recent list.
menu f c
closed() { [ -n "$(named '^Ruxo Quorbyx$')" ] && ! titled DAY1; }
waitfor "$deadline" closed || fail "File > Close did not close the design"
main=$(named '^Ruxo Quorbyx$')
menu f 1
waitfor "$deadline" titled DAY1 || fail "the first recent design did not open DAY1"
main=$(named "^$(title DAY1)\$")
waitfor "$deadline" mapped || fail "the reopened design's window is not shown"
waitfor "$deadline" bothshown reopened || fail "the reopened design does not show the carton and its dimension ($(pixels reopened '#000080') of $cuts cut pixels, $(pixels reopened '#008080') dimension pixels)"
shot reopened

# File > Print and its preview: the page shows the carton and its
# dimension as the window does.
menu f p
printup() { dialog=$(named '^打印$'); [ -n "$dialog" ]; }
waitfor "$deadline" printup || fail "File > Print shows no dialog"
dialogshown() { xwininfo -display "$display" -id "$dialog" 2>/dev/null | grep -q 'IsViewable'; }
waitfor "$deadline" dialogshown || fail "the print dialog is not shown"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# The preview button's middle, from where the dialog's layout puts it.
clickat $((X + WIDTH * 106 / 300)) $((Y + HEIGHT * 177 / 212))
previewup() { preview=$(named '^预览$'); [ -n "$preview" ]; }
waitfor "$deadline" previewup || fail "the print dialog's preview button shows no preview"
eval "$(xdotool getwindowgeometry --shell "$preview")"
page() { import -display "$display" -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$work/$1.png" 2>/dev/null; }
# The page may draw the cuts in the printer's black; the creases keep
# their blue.
previewed() { page preview && [ "$(pixels preview '#0000FF')" -gt 300 ] && [ "$(pixels preview '#008080')" -gt 20 ]; }
waitfor "$deadline" previewed || fail "the print preview does not show the carton and its dimension ($(pixels preview '#0000FF') crease and $(pixels preview '#008080') dimension pixels)"
shot preview
focuson "$preview"
xdotool key Escape
previewgone() { [ -z "$(named '^预览$')" ]; }
waitfor "$deadline" previewgone || fail "the preview did not close on Esc"
focuson "$dialog"
xdotool key Escape
printgone() { [ -z "$(named '^打印$')" ]; }
waitfor "$deadline" printgone || fail "the print dialog did not close on Esc"

# A second dimension in the layer now current, saved with Ctrl+S: the file
# is written afresh and records its own name.
before=$(stat -c %i "$D/DAY1.QRD")
menu t d d
clickat "$lx1" "$ly"
clickat "$lx2" "$ly"
clickat "$qx" "$qy"
leavetool
saved() { [ "$(stat -c %i "$D/DAY1.QRD" 2>/dev/null)" != "$before" ]; }
# The keys go to the design once it has the focus: a click on its empty
# paper gives it, should the frame still hold it.
for try in 1 2 3; do
  focuson "$main"
  xdotool key ctrl+s
  waitfor 15 saved && break
  echo "try $try: Ctrl+S did not save yet"
  screen opened
  read -r ex ey <<<"$(spot $((ly - 90)))"
  [ -n "${ey:-}" ] && clickat "$ex" "$ey"
done
saved || fail "Ctrl+S did not save the changed design"
grep -aq 'saving-' "$D/DAY1.QRD" && fail "Ctrl+S wrote the name of a temporary file into DAY1.QRD"
ls -a "$D" | grep -q 'saving-' && fail "the save left something beside the design: $(ls -a "$D" | tr '\n' ' ')"
[ "$(listing "$D/DAY1.QRD" | grep -c ' Dist')" -eq 2 ] || fail "the design saved with Ctrl+S does not hold both dimensions"

# Files that are no whole designs: each refused by name, the design stays.
for bad in TRUNC.QRD NOTES.QRD CUT.DXF; do
  logged=$(wc -l <"$work/run.log")
  menu f o
  openup() { dialog=$(named '^打开$'); [ -n "$dialog" ]; }
  waitfor "$deadline" openup || fail "File > Open shows no dialog"
  focuson "$dialog"
  sleep 0.3
  xdotool type --delay 20 "$D/$bad"
  xdotool key Return
  waitfor "$deadline" boxup || fail "opening $bad says nothing"
  shot "refused-$bad"
  # Over the design it is about, not in a corner of the screen.
  eval "$(xdotool getwindowgeometry --shell "$(box)" | sed 's/^/B/')"
  eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/M/')"
  bx=$((BX + BWIDTH / 2)) by=$((BY + BHEIGHT / 2))
  [ "$bx" -gt $((MX + MWIDTH / 4)) ] && [ "$bx" -lt $((MX + MWIDTH * 3 / 4)) ] &&
    [ "$by" -gt $((MY + MHEIGHT / 4)) ] && [ "$by" -lt $((MY + MHEIGHT * 3 / 4)) ] ||
    fail "the message on $bad is not over the design's window (its middle at $bx,$by)"
  told() { tail -n +"$((logged + 1))" "$work/run.log" | grep -qF "$D/$bad"; }
  waitfor 10 told || fail "the message on $bad does not name it"
  # A design that cannot be restored is a failed open; the drawing gets
  # the reason its reader gives, from the message file like every reason.
  case $bad in
  *.DXF) why='图纸文件(不完整或已损坏|没有 ENTITIES 段)' ;;
  *) why='打开文档失败' ;;
  esac
  tail -n +"$((logged + 1))" "$work/run.log" | grep -qE "$why" || fail "the message on $bad does not say why it was refused"
  tail -n +"$((logged + 1))" "$work/run.log" | grep -q '零长度' && fail "$bad is called a file of zero length"
  answerbox || fail "the message on $bad cannot be answered"
  ended && fail "the program ended after opening $bad"
  titled DAY1 || fail "the design's window went after opening $bad"
done
waitfor "$deadline" bothshown after-refusals || fail "the design is not shown as it was after the refused files"

# Nothing changed since Ctrl+S: File > Exit asks nothing.
menu f x
waitfor "$deadline" ended || fail "File > Exit of the saved design: the program is still running (a question: $(box))"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "File > Exit: the program ended with status $status"
[ -e "$D/DAY1.QRD.alck" ] && fail "the design's lock is left behind at exit"
echo "1 passed, 0 failed"
