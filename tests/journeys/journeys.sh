#!/usr/bin/env bash
# A designer's day in the desktop program: each journey starts the program
# as a user would (its own settings folder, no earlier state) on the X
# display of tests/scripts/under-xvfb.sh, drives it only through X input
# (xdotool's XTest clicks, drags and keys) and reads the outcome only from
# what a user gets: saved designs read by the console, PDF pages turned into
# pictures, screenshots. A failing journey names itself and its last
# screenshot.
# Usage: under-xvfb.sh journeys.sh PROGRAM KORVID DATA-FOLDER SOURCE-FOLDER OUTPUT-FOLDER [JOURNEY ...]
set -u
program=$(realpath "$1") korvid=$(realpath "$2") data=$(realpath "$3") source=$(realpath "$4")
out=$5
shift 5
here=$(dirname "$(realpath "$0")")
mkdir -p "$out"
out=$(realpath "$out")

missing=()
for p in xdotool xwininfo import convert compare pdftoppm; do command -v "$p" >/dev/null || missing+=("$p"); done
python=
for p in /usr/bin/python3 python3; do
  if command -v "$p" >/dev/null && "$p" -c 'import ezdxf' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || missing+=("python3-ezdxf")
if ((${#missing[@]})); then
  echo "missing: ${missing[*]} (xdotool, imagemagick, poppler-utils, python3-ezdxf)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under tests/scripts/under-xvfb.sh"; exit 1; }

# Journeys that wait for behaviour the program does not have yet; each
# line names the journey and what it lacks. They are reported, not run.
declare -A waiting=(
  [draw_undo_delete_save]="the main frame's bars in sight beside the design window; Ctrl+Z, Ctrl+Y, Delete and Ctrl+S in the design window"
  [3d_preview_turns]="the 3D preview turning on a drag"
  [print_to_pdf]="File > Print to a PDF file on a machine without printers"
  [exit_unsaved]="File > Exit from the design window's menu"
)

. "$here/lib.sh"
trap cleanup EXIT

# ------------------------------------------------------------------ journeys

# Open the carton, draw a line and take it back, put it again, delete it by
# hand and save: the saved design is the carton as it was.
journey_draw_undo_delete_save() {
  newuser
  local before after drawn
  before=$(saveddesign)
  start CARTON.QRD
  shot opened
  cartonbox
  barsinsight || fail "the bars of the main frame are not in sight"
  drawline
  shot drawn
  drawn=$lastshot
  keys ctrl+z
  shot undone
  differ "$drawn" "$lastshot" || fail "Ctrl+Z left the drawn line"
  keys ctrl+y
  shot redone
  differ "$drawn" "$lastshot" && fail "Ctrl+Y did not bring the line back"
  clickat $(((lx1 + lx2) / 2)) $ly
  keys Delete
  shot deleted
  differ "$drawn" "$lastshot" || fail "Delete left the line"
  keys ctrl+s
  sleep 2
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
journey_line_to_crease() {
  newuser
  local before after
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
  # The rule type list of the dialog (562 by 306 pixels as it is laid out now): the
  # second entry is the crease.
  dlgpoint 40 76 562 306
  clickat $px $py
  shot crease
  dlgpoint 395 286 562 306
  clickat $px $py
  waitfor "$deadline" noWindow '^属性$' || fail "the property sheet stays open after OK"
  focus "$win"
  keys alt+f s
  sleep 2
  shot saved
  stop
  after=$(saveddesign)
  # The edge is 111.4 mm long (the carton's depth less the glue flap's tapers).
  expect=$(awk -v b="$before" 'BEGIN{
    n=split(b, l, "\n")
    for (i = 1; i <= n; i++) {
      if (l[i] ~ /^rule Cut /) { split(l[i], f, " "); l[i] = sprintf("rule Cut %.1f", f[3] - 111.4) }
      if (l[i] ~ /^rule Crease /) { split(l[i], f, " "); l[i] = sprintf("rule Crease %.1f", f[3] + 111.4) }
      print l[i]
    }}')
  [ "$(echo "$after" | sed 's/\.0$//')" = "$(echo "$expect" | sed 's/\.0$//')" ] || fail "the saved design does not have the edge creased:
--- expected
$expect
--- saved
$after"
}

# The 3D preview of the carton turns when dragged.
journey_3d_preview_turns() {
  newuser
  start CARTON.QRD
  keys alt+t p
  dialog '^3D 预览$' "after Tools > 3D preview"
  sleep 2
  shot preview
  local before=$lastshot vx vy vw vh
  read -r vx vy vw vh <<<"$(geometry "$dlg")"
  dragfrom $((vx + vw / 2)) $((vy + vh / 3)) 120 40
  sleep 1
  shot turned
  differ "$before" "$lastshot" 500 || fail "the 3D preview did not turn on a drag"
}

# File > Print to a PDF file on a machine without printers: the page shows
# the carton at its size.
journey_print_to_pdf() {
  newuser
  start CARTON.QRD
  keys alt+f p
  waitfor "$deadline" hasWindow '^打印$' || { hasWindow '^Ruxo Quorbyx$' && fail "File > Print asks for a printer"; }
  dialog '^打印$' "after File > Print"
  shot printdialog
  # The dialog's layout is 300 by 212 units: full size, print to a file, OK.
  dlgpoint 165 55 300 212
  clickat $px $py
  dlgpoint 19 145 300 212
  clickat $px $py
  shot tofile
  dlgpoint 199 199 300 212
  clickat $px $py
  # The file's name is asked for, offered as the design's with .PDF.
  local pdf=$work/D/CARTON.PDF
  sleep 1
  dlgname=
  dlg=$(windowids '.' | grep -vxF -e "$win" -e "$(windowid '^设计检查$')" | tail -n1)
  [ -n "$dlg" ] || fail "no file dialog for the print's file"
  focus "$dlg"
  shot filedialog
  keys ctrl+a
  typetext "$pdf"
  keys Return
  written() { [ -s "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1; }
  waitfor "$deadline" written || fail "no PDF written to $pdf"
  shot printed
  # At 25.4 dots per inch a pixel is a millimetre: the ink covers the
  # carton's blank, 256.6 by 231.2 mm.
  pdftoppm -r 25.4 -f 1 -l 1 -png "$pdf" "$out/$journey-page" || fail "pdftoppm cannot read $pdf"
  lastshot=$out/$journey-page-1.png
  local g w h
  g=$(convert "$lastshot" -fuzz 20% -fill white -opaque white -format '%@' info:)
  w=${g%%x*} g=${g#*x} h=${g%%+*}
  [ $((w - 257)) -ge -3 ] && [ $((w - 257)) -le 3 ] && [ $((h - 231)) -ge -3 ] && [ $((h - 231)) -le 3 ] ||
    fail "the printed carton is $w by $h mm, not 257 by 231"
}

# File > Export to DXF: ezdxf audits the file clean and the console reads the
# same blank back.
journey_export_dxf() {
  newuser
  start CARTON.QRD
  local before after dxf=$work/D/CARTON.DXF
  before=$(saveddesign)
  keys alt+f e
  dialog '^输出$' "after File > Export"
  shot exportdialog
  keys ctrl+a
  typetext "$dxf"
  keys Return
  waitfor "$deadline" test -s "$dxf" || fail "no DXF written to $dxf"
  sleep 1
  shot exported
  stop
  "$python" - "$dxf" <<'PY' || fail "ezdxf finds faults in $dxf"
import sys, ezdxf
from ezdxf import recover
doc, auditor = recover.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors or auditor.has_fixes:
    auditor.print_error_report()
    sys.exit(1)
n = len(doc.modelspace())
print("entities", n)
sys.exit(0 if n >= 40 else 1)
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
journey_exit_unsaved() {
  newuser
  local before status
  before=$(saveddesign)
  start CARTON.QRD
  shot opened
  cartonbox
  drawline
  shot changed
  keys alt+f x
  dialog '^Ruxo Quorbyx$' "asking to save the change after File > Exit"
  shot prompt
  keys alt+n
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  waitfor "$deadline" ended || fail "the program goes on after \"否\""
  wait "$pid"
  status=$?
  pid=
  [ $status -eq 0 ] || fail "the program ended with status $status"
  [ "$(saveddesign)" = "$before" ] || fail "the design was saved after \"否\""
}

# -------------------------------------------------------------------- runner

all=(draw_undo_delete_save line_to_crease 3d_preview_turns print_to_pdf export_dxf exit_unsaved)
(($#)) || set -- "${all[@]}"
passed=0 failed=0 skipped=0 failures=()
for j in "$@"; do
  if [ -n "${waiting[$j]:-}" ]; then
    echo "journey $j: DISABLED (waits for: ${waiting[$j]})"
    skipped=$((skipped + 1))
    continue
  fi
  if (trap cleanup EXIT; journey=$j; shots=0; "journey_$j"; stop; rm -rf "$work"); then
    echo "journey $j: passed"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$j")
  fi
done
echo "$passed passed, $failed failed, $skipped disabled"
((failed == 0))
