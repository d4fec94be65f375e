#!/usr/bin/env bash
# Two designs open at once on a virtual display, as a designer has them:
# the first named at start, the second handed over by a later start. Both
# have a tab under the tool bars; Ctrl+Tab and Ctrl+F6 go to the other
# design, with Shift back again; a click on a tab goes to its design; each
# switch shows in the frame's title.
# Usage: desktop-windows.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER [OUTPUT-FOLDER]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
output=${5:-}
needtools Xvfb xwininfo xdotool flock import convert
scratch
D=$work/D
shot() { keepscreen "windows-$1"; }
fail() { failwith "$1" "$work/run.log" "$work/second.log" "$work/xvfb.log"; }
mkdir -p "$D"
"$korvid" --save "$D/BOX.QRD" "$source/examples/box.cmd" >/dev/null || fail "korvid cannot make the design"
cp "$D/BOX.QRD" "$D/TRAY.QRD"
startxserver
desktopenv "$data"
mkdir -p "$work/registry"
cp "$data/system.reg" "$work/registry/" || fail "the installation has no system.reg"
chmod 700 "$work"

ended() { ! kill -0 "$pid" 2>/dev/null; }
title() { xwininfo -display "$display" -root -children 2>/dev/null | grep -o '"Ruxo Quorbyx - [A-Z]* - qrd' | head -n1; }
showing() { [ "$(title)" = "\"Ruxo Quorbyx - $1 - qrd" ] || ended; }
(cd "$D" && exec "$program" nosplash BOX.QRD) >"$work/run.log" 2>&1 &
pid=$!
waitfor "$deadline" showing BOX
ended && fail "the program ended at start-up"
showing BOX || fail "no window shows BOX"
# A later start hands its design to the running program and ends.
(cd "$D" && timeout "$deadline" "$program" nosplash TRAY.QRD) >"$work/second.log" 2>&1 ||
  fail "the second start ended with $?"
waitfor "$deadline" showing TRAY || fail "the design handed over is not shown: $(title)"
main=$(xdotool search --name '^Ruxo Quorbyx - ' 2>/dev/null | head -n1)
[ -n "$main" ] || fail "no frame"
sleep 1
shot two

# There is no window manager: the keys go where the focus is set.
focuson() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }
press() {
  focuson "$main"
  xdotool key "$1"
  waitfor 10 showing "$2" || fail "$1 does not show $2: $(title)"
}
press ctrl+Tab BOX
press ctrl+Tab TRAY
press ctrl+F6 BOX
press ctrl+F6 TRAY
press ctrl+shift+Tab BOX
press ctrl+shift+F6 TRAY

# The tabs: one strip under the tool bars holding both designs' names. The
# tab of the design on show is drawn on the light selection colour; the
# other tab lies beside it on the same row. Found in a picture of the
# frame's top, a click on the other tab shows its design.
eval "$(xdotool getwindowgeometry --shell "$main")"
import -display "$display" -window root -crop "${WIDTH}x200+${X}+${Y}" "$work/top.png" 2>/dev/null
# The selected tab: the widest run of one bluish colour in a row.
read -r ty tx tw <<<"$(convert "$work/top.png" -depth 8 txt:- | awk -F'[,:() ]+' '
  NR > 1 { b = $5 > $3 + 40 && $5 > 200 && $3 < 200
    if ($2 != y) { if (run > best) { best = run; by = y; bx = start } run = 0; y = $2 }
    if (b) { if (run == 0) start = $1; run++ } else { if (run > best) { best = run; by = y; bx = start } run = 0 } }
  END { print by, bx, best }')"
[ "${tw:-0}" -gt 40 ] || fail "no selected tab under the tool bars"
shot tabs
# The BOX tab came first; TRAY's is the selected one to its right.
clickx=$((X + tx - 40)) clicky=$((Y + ty))
xdotool mousemove "$clickx" "$clicky" click 1
waitfor 10 showing BOX || fail "a click on the first tab does not show BOX: $(title)"
xdotool mousemove "$((X + tx + tw / 2))" "$clicky" click 1
waitfor 10 showing TRAY || fail "a click on the second tab does not show TRAY: $(title)"
shot switched

# The dialogs of a design, each reached by its menu keys: it opens over the
# design's window below the menus (the menu bar is the frame's first 24
# pixels), and its picture is kept for the one who reads the log.
menukeys() {
  focuson "$main"
  xdotool key "alt+$1"
  sleep 0.5
  xdotool key "$2"
}
opened() { xdotool search --name "^$1\$" 2>/dev/null | head -n1; }
dialog() {
  local name=$1 first=$2 then=$3 w= try
  # A key that lands while the last window is still going is lost: the
  # menu is asked again, a few times.
  for try in 1 2 3; do
    menukeys "$first" "$then"
    waitfor 5 eval '[ -n "$(opened "$name")" ]' && break
    xdotool key Escape
    sleep 0.5
  done
  [ -n "$(opened "$name")" ] || fail "alt+$first $then opens no window \"$name\""
  w=$(opened "$name")
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$w")"
  [ "$Y" -ge 24 ] || fail "\"$name\" opens over the menus at $X,$Y"
  [ -n "$output" ] && mkdir -p "$output" &&
    import -display "$display" -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$output/windows-dialog-$first$then.png" 2>/dev/null
  focuson "$w"
  xdotool key Escape
  waitfor 10 eval '[ -z "$(opened "$name")" ] || ! xwininfo -display "$display" -id "$w" 2>/dev/null | grep -q IsViewable' ||
    fail "Esc does not close \"$name\""
  sleep 0.3
}
# Paste is greyed with nothing to paste: P of the Edit menu is the view
# styles' alone.
dialog 视图样式 e p
dialog 设计尺寸 i b
dialog 属性默认值 e k
# The paragraph text dialog opens at the first click of the text tool.
for try in 1 2 3; do
  menukeys t n
  sleep 0.4
  xdotool key t
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove "$((X + WIDTH / 3))" "$((Y + HEIGHT / 2))" click 1
  waitfor 5 eval '[ -n "$(opened 段落文本)" ]' && break
  xdotool key Escape
  sleep 0.5
done
[ -n "$(opened 段落文本)" ] || fail "a click of the text tool opens no paragraph text dialog"
w=$(opened 段落文本)
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$w")"
[ "$Y" -ge 24 ] || fail "the paragraph text dialog opens over the menus at $X,$Y"
[ -n "$output" ] && import -display "$display" -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$output/windows-dialog-text.png" 2>/dev/null
focuson "$w"
xdotool key Escape
waitfor 10 eval '[ -z "$(opened 段落文本)" ]' || fail "Esc does not close the paragraph text dialog"
echo "1 passed, 0 failed"
