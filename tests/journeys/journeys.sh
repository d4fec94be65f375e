#!/usr/bin/env bash
# A designer's day in the desktop program: each journey starts the program
# as a user would (its own settings folder, no earlier state) on the X
# display of tests/scripts/under-xvfb.sh, drives it only through X input
# (xdotool's XTest clicks, drags and keys) and reads the outcome only from
# what a user gets: saved designs read by the console, PDF pages turned into
# pictures, DXF files read by ezdxf, screenshots. A failing journey names
# itself and its last screenshot. Each journey leaves its result in
# OUTPUT-FOLDER/JOURNEY.result; --summary tells them.
# Usage: under-xvfb.sh journeys.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER OUTPUT-FOLDER [JOURNEY ...]
#        journeys.sh --summary OUTPUT-FOLDER JOURNEY ...
set -u
all=(draw crease preview3d print printpreview dxf exit)

if [ "${1:-}" = --summary ]; then
  out=$2
  shift 2
  passed=0 failed=0 skipped=0
  for j in "$@"; do
    result=$(cat "$out/$j.result" 2>/dev/null) || result="not run"
    echo "journey $j: $result"
    case $result in
      passed) passed=$((passed + 1)) ;;
      skipped*) skipped=$((skipped + 1)) ;;
      *) failed=$((failed + 1)) ;;
    esac
  done
  echo "$passed passed, $failed failed, $skipped skipped"
  ((failed == 0)) || exit 1
  ((skipped == 0)) || exit 77
  exit 0
fi

program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
out=$5
shift 5
here=$(dirname "$(realpath "$0")")
mkdir -p "$out"
out=$(realpath "$out")
(($#)) || set -- "${all[@]}"
for j in "$@"; do rm -f "$out/$j.result" "$out/$j"-*.png; done

missing=()
for p in xdotool xwininfo import convert compare pdftoppm pdfinfo; do command -v "$p" >/dev/null || missing+=("$p"); done
python=
for p in /usr/bin/python3 python3; do
  if command -v "$p" >/dev/null && "$p" -c 'import ezdxf' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || missing+=("python3-ezdxf")
# The user's desktop speaks Simplified Chinese (elsewhere the program's
# locale reminder stands in front of the design).
locale -a 2>/dev/null | grep -qix 'zh_CN.utf8' || missing+=("the zh_CN.UTF-8 locale")
if ((${#missing[@]})); then
  echo "missing: ${missing[*]} (xdotool, imagemagick, poppler-utils, python3-ezdxf, locales: scripts/install-deps.sh)"
  [ "${CI:-}" = true ] && exit 1
  for j in "$@"; do echo "skipped: missing ${missing[*]}" >"$out/$j.result"; done
  exit 77
fi
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under tests/scripts/under-xvfb.sh"; exit 1; }

. "$here/lib.sh"
trap cleanup EXIT

# ------------------------------------------------------------------ journeys

# Open the carton with its bars in sight, draw a line and take it back, put
# it again, select it by a click and delete it, and save: the saved design
# is the carton as it was.
journey_draw() {
  newuser
  local before after saved
  before=$(saveddesign)
  start CARTON.QRD
  shot opened
  cartonbox
  barsinsight || fail "the bars of the main frame are not in sight"
  drawline
  shot drawn
  lineshown || fail "the line tool drew no line from ($lx1,$ly) to ($lx2,$ly)"
  keys ctrl+z
  shot undone
  linegone || fail "Ctrl+Z left the drawn line"
  keys ctrl+y
  shot redone
  lineshown || fail "Ctrl+Y did not bring the line back"
  clickat $(((lx1 + lx2) / 2)) $ly
  shot selected
  lineselected || fail "a click on the line did not select it"
  keys Delete
  shot deleted
  linegone || fail "Delete left the line"
  saved=$(fileid "$work/D/CARTON.QRD")
  keys ctrl+s
  waitfor "$deadline" rewritten "$work/D/CARTON.QRD" "$saved" || fail "Ctrl+S did not save the design"
  shot saved
  stop
  after=$(saveddesign)
  [ "$before" = "$after" ] || fail "the saved design is not the carton as it was:
--- before
$before
--- after
$after"
}

# A cut line becomes a crease in its property sheet; the saved design has
# that line's length moved from the cuts to the creases.
journey_crease() {
  newuser
  local before after expect saved
  before=$(saveddesign)
  start CARTON.QRD
  shot opened
  cartonbox
  # The glue flap's outer edge, a cut, half-way up.
  clickat $bx $((by + bh / 2))
  shot selected
  keys alt+e o
  dialog '^属性$' "after Edit > Properties"
  shot properties
  # The rule type list of the sheet (562 by 306 pixels as it is laid out
  # now): its second entry is the crease; then OK.
  dlgpoint 40 76 562 306
  clickat $px $py
  shot crease
  dlgpoint 395 286 562 306
  clickat $px $py
  waitfor "$deadline" noWindow '^属性$' || fail "the property sheet stays open after OK"
  focus "$win"
  saved=$(fileid "$work/D/CARTON.QRD")
  keys alt+f s
  waitfor "$deadline" rewritten "$work/D/CARTON.QRD" "$saved" || fail "File > Save did not save the design"
  shot saved
  stop
  after=$(saveddesign)
  # The edge is 111.4 mm long (the carton's depth less the glue flap's
  # tapers).
  expect=$(awk -v b="$before" 'BEGIN{
    n = split(b, l, "\n")
    for (i = 1; i <= n; i++) {
      if (l[i] ~ /^rule Cut /) { split(l[i], f, " "); l[i] = sprintf("rule Cut %.1f", f[3] - 111.4) }
      if (l[i] ~ /^rule Crease /) { split(l[i], f, " "); l[i] = sprintf("rule Crease %.1f", f[3] + 111.4) }
      print l[i]
    }}')
  [ "$(echo "$after" | sed 's/\.0$//')" = "$(echo "$expect" | sed 's/\.0$//')" ] ||
    fail "the saved design does not have the edge creased:
--- expected
$expect
--- saved
$after"
}

# The 3D preview shows the carton's board and turns when dragged.
journey_preview3d() {
  newuser
  start CARTON.QRD
  keys alt+t p
  dialog '^3D 预览$' "after Tools > 3D preview"
  sleep 2
  shot preview
  local before vx vy vw vh board
  read -r vx vy vw vh <<<"$(geometry "$dlg")"
  before=$out/$journey-view-before.png
  convert "$lastshot" -crop "${vw}x${vh}+${vx}+${vy}" +repage "$before"
  # The board is drawn in its own colour, neither the paper's white nor the
  # lines' navy: a good part of the view.
  board=$(convert "$before" -fuzz 8% -fill black -opaque '#C7C0B4' -fill white +opaque black -negate \
    -format '%[fx:int(100*mean+0.5)]' info:)
  [ "$board" -ge 5 ] || fail "the 3D preview shows no board (${board}% of it)"
  dragfrom $((vx + vw / 2)) $((vy + vh / 3)) 120 40
  sleep 1
  shot turned
  convert "$lastshot" -crop "${vw}x${vh}+${vx}+${vy}" +repage "$out/$journey-view-after.png"
  differ "$before" "$out/$journey-view-after.png" 500 || fail "the 3D preview did not turn on a drag"
}

# File > Print on a machine without printers: the PDF file is the printer;
# its set-up takes A3, the dialog full size, and the page shows the carton
# at its size.
journey_print() {
  newuser
  start CARTON.QRD
  local pdf=$work/D/CARTON.PDF g w h
  keys alt+f p
  dialog '^打印$' "after File > Print"
  shot printdialog
  # The printer button of the dialog (450 by 451 pixels as laid out now).
  dlgpoint 390 27 450 451
  clickat $px $py
  dialog '^打印设置$' "after the print dialog's printer button"
  # The paper list (393 by 238): the entry after A4 is A3; then OK.
  dlgpoint 170 135 393 238
  clickat $px $py
  keys Down Return
  shot a3
  dlgpoint 222 205 393 238
  clickat $px $py
  waitfor "$deadline" noWindow '^打印设置$' || fail "the print set-up stays open after OK"
  dialog '^打印$' "after the print set-up"
  # Full size, then OK.
  dlgpoint 247 117 450 451
  clickat $px $py
  shot fullsize
  dlgpoint 298 423 450 451
  clickat $px $py
  # The file's name is asked for, offered as the design's with .PDF.
  dialog '^打印到文件$' "for the PDF file"
  shot filedialog
  keys Return
  written() { [ -s "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1; }
  waitfor "$deadline" written || fail "no PDF written to $pdf"
  shot printed
  pdfinfo "$pdf" | grep -q '^Pages: *1$' || fail "the carton is not on one page: $(pdfinfo "$pdf" | grep Pages)"
  pdfinfo "$pdf" | grep -q '^Page size:.*(A3)' || fail "the page is not A3: $(pdfinfo "$pdf" | grep 'Page size')"
  # At 254 dots per inch ten pixels are a millimetre: the ink covers the
  # carton's blank, 256.6 by 231.2 mm, and the width of its lines.
  pdftoppm -r 254 -f 1 -l 1 -png -singlefile "$pdf" "$out/$journey-page" || fail "pdftoppm cannot read $pdf"
  lastshot=$out/$journey-page.png
  g=$(convert "$lastshot" -fuzz 20% -fill white -opaque white -format '%@' info:)
  w=${g%%x*} g=${g#*x} h=${g%%+*}
  [ "$w" -ge 2561 ] && [ "$w" -le 2586 ] && [ "$h" -ge 2307 ] && [ "$h" -le 2332 ] ||
    fail "the printed carton is $((w / 10)).$((w % 10)) by $((h / 10)).$((h % 10)) mm, not 256.6 by 231.2"
}

# File > Print and the print dialog's preview: the page shows the carton
# fitted to the paper's printable width, inside the paper's frame (A4, the
# PDF file's paper, fit to the page); the close button ends the preview.
journey_printpreview() {
  newuser
  start CARTON.QRD
  local g fw fx cw ch cx cy vx vy vw vh
  keys alt+f p
  dialog '^打印$' "after File > Print"
  shot printdialog
  # The preview button of the dialog (450 by 451 pixels as laid out now).
  dlgpoint 159 376 450 451
  clickat $px $py
  dialog '^预览$' "after the print dialog's preview button"
  sleep 1
  shot preview
  read -r vx vy vw vh <<<"$(geometry "$dlg")"
  # Below the page list: the paper's frame in black, and inside it the
  # carton's cuts in black too, as they print.
  convert "$lastshot" -crop "${vw}x$((vh - vh / 8))+${vx}+$((vy + vh / 8))" +repage "$out/$journey-page.png"
  local fh fy
  g=$(convert "$out/$journey-page.png" -fuzz 10% -fill white +opaque black -format '%@' info:)
  fw=${g%%x*} g=${g#*x} fh=${g%%+*} g=${g#*+} fx=${g%%+*} fy=${g#*+}
  g=$(convert "$out/$journey-page.png" -crop "$((fw - 8))x$((fh - 8))+$((fx + 4))+$((fy + 4))" +repage \
    -fuzz 10% -fill white +opaque black -format '%@' info:)
  cw=${g%%x*} g=${g#*x} ch=${g%%+*} g=${g#*+} cx=$((${g%%+*} + fx + 4)) cy=$((${g#*+} + fy + 4))
  [ "$fw" -gt $((vw / 2)) ] 2>/dev/null || fail "the preview shows no paper (its frame is ${fw} pixels wide)"
  [ "$cw" -gt 0 ] && [ "$ch" -gt 0 ] 2>/dev/null || fail "the preview shows the paper's frame but no carton"
  # 200 mm of the carton on 210 mm of paper, within a pixel or two.
  [ "$cx" -gt "$fx" ] && [ $((cx + cw)) -lt $((fx + fw)) ] ||
    fail "the carton (${cw} pixels from $cx) is not inside the paper's frame (${fw} from $fx)"
  [ $((cw * 210)) -ge $(((fw - 4) * 196)) ] && [ $((cw * 210)) -le $(((fw - 4) * 204)) ] ||
    fail "the carton is $cw pixels wide on a paper $((fw - 4)) wide, not 200 mm of 210"
  # The blank's proportions, 256.6 by 231.2, within 2 %.
  [ $((ch * 2566 * 100)) -ge $((cw * 2312 * 98)) ] && [ $((ch * 2566 * 100)) -le $((cw * 2312 * 102)) ] ||
    fail "the carton is shown $cw by $ch pixels, not in the blank's proportions"
  keys Escape
  waitfor "$deadline" noWindow '^预览$' || fail "the preview stays open after Esc"
  shot closed
}

# File > Export as DXF: ezdxf audits the file clean and measures the rules'
# length the design has, and the console reads the same blank back.
journey_dxf() {
  newuser
  start CARTON.QRD
  local before after total x y w h dxf=$work/D/CARTON.DXF
  before=$(saveddesign)
  keys alt+f e
  dialog '^输出$' "after File > Export"
  shot exportdialog
  # The file type list of the dialog (600 by 412 as laid out now): DXF
  # after the design, which makes the name CARTON.DXF; then Save.
  dlgpoint 400 386 600 412
  clickat $px $py
  keys Down Return
  shot dxftype
  keys alt+s
  waitfor "$deadline" test -s "$dxf" || fail "no DXF written to $dxf"
  sleep 1
  shot exported
  stop
  total=$(echo "$before" | sed -n 's/^rules //p')
  "$python" - "$dxf" "$total" <<'PY' || fail "ezdxf finds $dxf wrong"
import math, sys
import ezdxf
from ezdxf import recover
doc, auditor = recover.readfile(sys.argv[1])
if auditor.has_errors or auditor.has_fixes:
    auditor.print_error_report()
    sys.exit(1)
auditor = doc.audit()
if auditor.has_errors or auditor.has_fixes:
    auditor.print_error_report()
    sys.exit(1)
length = 0.0
for e in doc.modelspace():
    if e.dxftype() == "LINE":
        length += math.dist(e.dxf.start, e.dxf.end)
    elif e.dxftype() == "ARC":
        span = (e.dxf.end_angle - e.dxf.start_angle) % 360
        length += e.dxf.radius * math.radians(span)
print("ezdxf: %d entities, %.1f mm of lines and arcs" % (len(doc.modelspace()), length))
sys.exit(0 if abs(length - float(sys.argv[2])) < 0.5 else 1)
PY
  after=$(report "$dxf")
  # The items come back with their sizes; the rule types by layer may be
  # named otherwise, so the blank and the total rule length are compared.
  [ "$(echo "$before" | grep -e '^size' -e '^rules ')" = "$(echo "$after" | grep -e '^size' -e '^rules ')" ] ||
    fail "the DXF reads back as another design:
--- design
$before
--- DXF
$after"
}

# File > Exit with an unsaved change asks to save it; "否" ends the program
# with status 0 and leaves the design as it was.
journey_exit() {
  newuser
  local before status
  before=$(saveddesign)
  start CARTON.QRD
  shot opened
  cartonbox
  drawline
  shot changed
  lineshown || fail "the line tool drew no line"
  keys alt+f x
  dialog '^Ruxo Quorbyx$' "asking to save the change after File > Exit"
  shot prompt
  # "否(N)".
  keys alt+n
  # Ended, though not yet reaped: no process, or a zombie.
  ended() { [ -z "$(ps -o stat= -p "$pid" | grep -v Z)" ]; }
  waitfor "$deadline" ended || fail "the program goes on after \"否\""
  wait "$pid"
  status=$?
  pid=
  [ $status -eq 0 ] || fail "the program ended with status $status"
  [ "$(saveddesign)" = "$before" ] || fail "the design was saved after \"否\""
}

# Pictures that differ in more than a few pixels.
differ() {
  local n
  n=$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  [ "${n%.*}" -gt "${3:-50}" ]
}

# -------------------------------------------------------------------- runner

passed=0 failed=0
for j in "$@"; do
  if ! declare -F "journey_$j" >/dev/null; then
    echo "no journey $j (there are: ${all[*]})"
    echo "failed: no such journey" >"$out/$j.result"
    failed=$((failed + 1))
    continue
  fi
  if (trap cleanup EXIT; journey=$j; shots=0; "journey_$j"; stop; rm -rf "$work"); then
    echo "journey $j: passed"
    echo passed >"$out/$j.result"
    passed=$((passed + 1))
  else
    last=$(ls -t "$out/$j"-*.png 2>/dev/null | head -n1)
    echo "failed (last screenshot: $last)" >"$out/$j.result"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
((failed == 0))
