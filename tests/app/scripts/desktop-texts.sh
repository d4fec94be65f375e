#!/usr/bin/env bash
# Texts and dimension values as a designer sees them: the example carton
# with a text "ABC" at 20,20 (8 mm high) and the distance dimensions of its
# first lines, made by the console, opened in the design window; the text
# and the value 80 of the glue panel's dimension are drawn where the design
# puts them (ink in their boxes, in the colour of texts and not of the
# lines); File > Print, OK and the offered PDF file's name: the PDF page,
# turned into a picture, shows both again, the value as a text of its
# height and not a speck. Before that the print dialog's preview shows the
# page in the print's colours. Pictures of the screen and the page go to the
# output folder.
# Usage: desktop-texts.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER OUTPUT-FOLDER
set -u
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4") out=$5
missing=
for tool in Xvfb xwininfo xdotool flock import convert pdftoppm pdfinfo; do
  command -v "$tool" >/dev/null || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "missing:$missing (scripts/install-deps.sh installs them)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
deadline=${QB_DESKTOP_DEADLINE:-60}
work=$(mktemp -d)
mkdir -p "$out"
out=$(realpath "$out")
cleanup() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
shot() { import -display "$display" -window root "$out/texts-$1.png" 2>/dev/null; }
fail() {
  echo "$1"
  shot failure
  for f in "$work/run.log" "$work/korvid.log" "$work/xvfb.log"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; tail -n 40 "$f"; }
  done
  exit 1
}
mkdir -p "$work/D" "$work/registry"
cp "$data/system.reg" "$work/registry/" || fail "the installation has no system.reg"
{
  cat "$source/examples/carton.cmd"
  echo "TEXT 'ABC' POSITION 20,20 SIZE 8"
  echo "DIMENSION 1..4"
} >"$work/texts.cmd"
(cd "$work/D" && "$korvid" --save TEXTS.QRD "$work/texts.cmd") >"$work/korvid.log" 2>&1 ||
  fail "korvid cannot make the design"

startxserver
desktopenv "$data"
chmod 700 "$work"
named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
focuson() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; sleep 0.3; }
keys() {
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.4
  done
}
clickat() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.5
}
geometry() {
  xwininfo -display "$display" -id "$1" |
    awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# A window of the title's pattern, with the focus; sets dlg.
dialog() {
  have() { [ -n "$(named "$1")" ] || ended; }
  waitfor "$deadline" have "$1" || fail "no window '$1' $2"
  ended && fail "the program ended $2"
  sleep 1
  dlg=$(named "$1")
  focuson "$dlg"
}
# The bounding box (w h x y) of the pixels of a colour in a picture.
inkbox() {
  convert "$1" -fuzz "${3:-10%}" -fill white +opaque "$2" -format '%@' info: |
    awk -F'[x+]' '{ print $1, $2, $3, $4 }'
}
# How many pixels of a picture's region are of none of the given colours
# (white paper and the colours of the design's lines, the dimensions' teal
# among them on the screen): the ink of texts.
textink() {
  local picture=$1 region=$2
  shift 2
  local args=() c
  for c in "$@"; do args+=(-fill white -opaque "$c"); done
  convert "$picture" -crop "$region" +repage -fuzz 12% "${args[@]}" -fill black +opaque white \
    -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}

(cd "$work/D" && exec "$program" nosplash TEXTS.QRD) >"$work/run.log" 2>&1 &
pid=$!
up() { [ -n "$(named '^Ruxo Quorbyx - TEXTS - ')" ] || ended; }
waitfor "$deadline" up
ended && fail "the program ended at start-up"
main=$(named '^Ruxo Quorbyx - TEXTS - ')
locked() { [ -s "$work/D/TEXTS.QRD.alck" ]; }
waitfor "$deadline" locked || fail "the design was not opened"
sleep 2
shot view
read -r wx wy ww wh <<<"$(geometry "$main")"
convert "$out/texts-view.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage "$work/view.png"
# The carton's cut and crease lines are navy: their box is the blank's,
# -15..241.6 by -55.4..175.8 mm. The design check panel at the right keeps
# clear of the blank's left part, where the text and the value lie.
read -r bw bh bx by <<<"$(inkbox "$work/view.png" navy)"
[ "${bw:-0}" -gt 200 ] && [ "${bh:-0}" -gt 150 ] || fail "the carton is not in sight (${bw:-0} by ${bh:-0} pixels)"
# A region of the design, millimetres (x0 y0 x1 y1), as pixels of a picture
# whose blank is in the box w h x y.
region() {
  awk -v x0="$1" -v y0="$2" -v x1="$3" -v y1="$4" -v w="$5" -v h="$6" -v x="$7" -v y="$8" 'BEGIN {
    sx = w / 256.6; sy = h / 231.2
    l = int(x + (x0 + 15) * sx); r = int(x + (x1 + 15) * sx + 0.999)
    t = int(y + (175.8 - y1) * sy); b = int(y + (175.8 - y0) * sy + 0.999)
    printf "%dx%d+%d+%d", r - l, b - t, l, t }'
}
# The text: 8 mm high capitals from 20,20, about 16 mm wide.
abc=$(region 20 20 36 28 "$bw" "$bh" "$bx" "$by")
# The value 80 of the glue panel's dimension (the line 9.3 mm above the
# foot of the panels), centred at 40 mm, about 2.5 mm high.
value=$(region 36 5.5 44 11.5 "$bw" "$bh" "$bx" "$by")
# Off the text and the value, the same paper holds no text ink.
empty=$(region 20 40 36 48 "$bw" "$bh" "$bx" "$by")
convert "$work/view.png" -crop "$abc" +repage -scale 400% "$out/texts-view-abc.png"
convert "$work/view.png" -crop "$value" +repage -scale 800% "$out/texts-view-value.png"
n=$(textink "$work/view.png" "$empty" white navy blue teal)
[ "$n" -le 3 ] || fail "the view has $n pixels of ink where the design has nothing ($empty)"
n=$(textink "$work/view.png" "$abc" white navy blue teal)
[ "$n" -ge 40 ] || fail "the view draws no text ABC in its box $abc ($n pixels of ink)"
n=$(textink "$work/view.png" "$value" white navy blue teal)
[ "$n" -ge 6 ] || fail "the view draws no value in the dimension's gap $value ($n pixels of ink)"

# File > Print on a machine without printers: the PDF file is the printer.
focuson "$main"
keys alt+f p
dialog '^打印$' "after File > Print"
shot printdialog
printdlg=$dlg
read -r x y w h <<<"$(geometry "$dlg")"
# The preview button of the dialog (450 by 451 pixels as it is laid out
# now): the page in the colours it prints in, cuts black and creases blue
# as the plotting style gives them, none in the screen's navy.
clickat $((x + 159 * w / 450)) $((y + 376 * h / 451))
dialog '^预览$' "after the print dialog's preview button"
sleep 1
shot preview
read -r x y w h <<<"$(geometry "$dlg")"
convert "$out/texts-preview.png" -crop "${w}x$((h - h / 8))+${x}+$((y + h / 8))" +repage "$work/preview.png"
# How many pixels of a picture are of a colour.
colourcount() {
  convert "$1" -fuzz 10% -fill white +opaque "$2" -fill black -opaque "$2" -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}
[ "$(colourcount "$work/preview.png" navy)" -le 20 ] || fail "the preview draws the design in the screen's navy"
[ "$(colourcount "$work/preview.png" black)" -ge 1500 ] || fail "the preview draws no cuts in black"
[ "$(colourcount "$work/preview.png" blue)" -ge 500 ] || fail "the preview draws no creases in blue"
keys Escape
gone() { [ -z "$(named '^预览$')" ]; }
waitfor "$deadline" gone || fail "the preview stays open after Esc"
focuson "$printdlg"
read -r x y w h <<<"$(geometry "$printdlg")"
# The OK button of the dialog.
clickat $((x + 298 * w / 450)) $((y + 423 * h / 451))
dialog '^打印到文件$' "for the PDF file"
keys Return
pdf=$work/D/TEXTS.PDF
written() { [ -s "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1; }
waitfor "$deadline" written || fail "no PDF written to $pdf"
sleep 1
pdftoppm -r 254 -f 1 -l 1 -png -singlefile "$pdf" "$out/texts-page" || fail "pdftoppm cannot read $pdf"
page=$out/texts-page.png
# The cuts print black: their box is the blank's.
read -r bw bh bx by <<<"$(inkbox "$page" black 20%)"
[ "${bw:-0}" -gt 500 ] && [ "${bh:-0}" -gt 400 ] || fail "the page shows no carton (${bw:-0} by ${bh:-0} pixels)"
abc=$(region 20 20 36 28 "$bw" "$bh" "$bx" "$by")
value=$(region 36 5.5 44 11.5 "$bw" "$bh" "$bx" "$by")
empty=$(region 20 40 36 48 "$bw" "$bh" "$bx" "$by")
convert "$page" -crop "$abc" +repage "$out/texts-page-abc.png"
convert "$page" -crop "$value" +repage -scale 400% "$out/texts-page-value.png"
n=$(textink "$page" "$empty" white black blue)
[ "$n" -le 3 ] || fail "the page has $n pixels of ink where the design has nothing ($empty)"
n=$(textink "$page" "$abc" white black blue)
[ "$n" -ge 100 ] || fail "the page prints no text ABC in its box $abc ($n pixels of ink)"
# A value of its height covers a good part of its box; a speck of a
# millimetre does not.
read -r vw vh _ <<<"$(convert "$page" -crop "$value" +repage -fuzz 12% -fill white -opaque black -fill white -opaque blue \
  -fill black +opaque white -format '%@' info: | awk -F'[x+]' '{ print $1, $2 }')"
n=$(textink "$page" "$value" white black blue)
[ "$n" -ge 30 ] || fail "the page prints no value in the dimension's gap $value ($n pixels of ink)"
[ "${vh:-0}" -ge $((bh * 18 / 2312)) ] ||
  fail "the printed value is ${vh:-0} pixels high, less than 1.8 mm of the page (blank ${bh} pixels high)"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
exit 0
