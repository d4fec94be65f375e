# The desktop program driven as a user drives it: a fresh user's folders,
# the program started on a design, X input through xdotool (XTest) and
# screenshots. Sourced by the journeys and by scripts/screenshots.sh, which
# set program, korvid, data, source and out and run on an X display.
deadline=${QB_JOURNEY_DEADLINE:-30}
work=
pid=
journey=
lastshot=
shots=0
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$work" ] && rm -rf "$work"
}

waitfor() {
  local until=$((SECONDS + $1))
  shift
  while ! "$@"; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.2
  done
}

shot() {
  shots=$((shots + 1))
  lastshot=$(printf '%s/%s-%02d-%s.png' "$out" "$journey" "$shots" "$1")
  import -window root "$lastshot"
}

# A failing journey ends its own subshell; the runner reports it.
fail() {
  shot failed
  echo "journey $journey failed: $1"
  echo "last screenshot: $lastshot"
  for f in "$work/run.log"; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; tail -n 40 "$f"; }
  done
  exit 1
}

# The shown windows whose title matches a pattern (an extended regular
# expression), newest last.
windowids() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
windowid() { windowids "$1" | tail -n1; }
hasWindow() { [ -n "$(windowid "$1")" ]; }
noWindow() { [ -z "$(windowid "$1")" ]; }
geometry() {
  # x y width height of a window (xwininfo without an id waits for a click).
  [ -n "$1" ] || fail "no window to measure"
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# Waits for a window and gives it the focus; sets dlg to it.
dialog() {
  waitfor "$deadline" hasWindow "$1" || fail "no window '$1' $2"
  # Some dialogs are built again once shown: the window is taken after
  # that.
  sleep 1
  dlgname=$1
  dlg=$(windowid "$1")
  focus "$dlg"
}
# A point of the dialog given as it is laid out now: a point of a dialog of
# the width and height that follow, scaled to the dialog's size on the
# screen. Sets px and py.
dlgpoint() {
  local x y w h
  [ -n "${dlgname:-}" ] && dlg=$(windowid "$dlgname")
  read -r x y w h <<<"$(geometry "$dlg")"
  px=$((x + $1 * w / $3)) py=$((y + $2 * h / $4))
}

# Input goes to the window that has the focus; without a window manager a
# window is given it by hand.
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; sleep 0.3; }
keys() {
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.4
  done
}
# The views follow the pointer: a click comes after a move onto its point.
clickat() {
  xdotool mousemove $(($1 + 4)) $(($2 + 4))
  sleep 0.15
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 1
  sleep 0.5
}
dragfrom() {
  local x=$1 y=$2 dx=$3 dy=$4 i
  xdotool mousemove "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x + dx * i / 10)) $((y + dy * i / 10))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.5
}

# A fresh user: home, settings and run-time folders of their own, the
# system's settings as installed, a Simplified Chinese desktop, and the
# example carton saved by the console.
newuser() {
  work=$(mktemp -d)
  chmod 700 "$work"
  mkdir -p "$work/D" "$work/config"
  unset QUORBYX_REGISTRY_DIR LC_ALL LC_MESSAGES LANGUAGE
  export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work LANG=zh_CN.UTF-8
  export GUIROOTDIR=$data INTSEARCH=$data/start QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0
  (cd "$work/D" && "$korvid" --save CARTON.QRD "$source/examples/carton.cmd") >"$work/korvid.log" 2>&1 ||
    fail "korvid cannot make the carton: $(tail -n 5 "$work/korvid.log")"
}

# Starts the program on a design in the user's folder and waits for its
# main window, titled with the design's name; sets win to it.
start() {
  (cd "$work/D" && exec "$program" nosplash "$1") >>"$work/run.log" 2>&1 &
  pid=$!
  local title="^Ruxo Quorbyx - ${1%.*} - "
  up() { ! kill -0 "$pid" 2>/dev/null || hasWindow "$title"; }
  waitfor "$deadline" up
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start-up"
  win=$(windowid "$title")
  [ -n "$win" ] || fail "no window titled '${title#^}'"
  # The design is open once its lock is taken; its first paint follows.
  locked() { [ -s "$work/D/$1.alck" ]; }
  waitfor "$deadline" locked "$1" || fail "the design $1 was not opened"
  sleep 1.5
  focus "$win"
}

stop() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=
}

# What the console reads from a saved design: size and rule lengths.
report() { "$korvid" --open "$1" "$here/report.cmd" 2>&1; }
saveddesign() { report "$work/D/CARTON.QRD"; }
# A file written afresh: saves go through a new file put in the old one's
# place.
fileid() { stat -c %i:%Y:%s "$1" 2>/dev/null; }
rewritten() { [ "$(fileid "$1")" != "$2" ]; }

# The carton's box on the screen: where the design's lines are drawn in
# the main window (the lines are navy). Sets bx by bw bh and the window's
# wx wy ww wh.
cartonbox() {
  local g
  read -r wx wy ww wh <<<"$(geometry "$win")"
  # The carton's lines join into large navy regions; the tool bars' pictures
  # hold navy specks of a few pixels, which must not widen the box.
  g=$(convert "$lastshot" -crop "${ww}x${wh}+${wx}+${wy}" +repage -fuzz 10% -fill white +opaque navy \
    -fill black -opaque navy -negate -threshold 50% -define connected-components:verbose=true \
    -define connected-components:area-threshold=50 -connected-components 8 null: |
    awk 'NR > 1 && $NF == "srgb(255,255,255)" {
      split($2, b, /[x+]/)
      if (!n++ || b[3] < x0) x0 = b[3]
      if (n == 1 || b[4] < y0) y0 = b[4]
      if (n == 1 || b[3] + b[1] > x1) x1 = b[3] + b[1]
      if (n == 1 || b[4] + b[2] > y1) y1 = b[4] + b[2]
    }
    END { if (n) printf "%dx%d+%d+%d", x1 - x0, y1 - y0, x0, y0; else print "0x0+0+0" }')
  bw=${g%%x*} g=${g#*x}
  bh=${g%%+*} g=${g#*+}
  bx=$((wx + ${g%%+*})) by=$((wy + ${g#*+}))
  [ "$bw" -gt 100 ] && [ "$bh" -gt 100 ] || fail "the carton is not in sight (its lines cover ${bw}x${bh} pixels)"
}

# The bars of the main frame are in sight: between the menu and the
# carton's view lies a band of the frame's grey (tool bars), not the
# design's white.
barsinsight() {
  read -r wx wy ww wh <<<"$(geometry "$win")"
  local band
  # The left third of the row under the menu (the design check panel may
  # stand at the right).
  band=$(convert "$lastshot" -crop "$((ww / 3))x16+$wx+$((wy + 26))" +repage -fuzz 2% -fill black +opaque white \
    -format '%[fx:mean]' info:)
  awk -v m="$band" 'BEGIN{exit !(m < 0.5)}'
}

# How much of the drawn line's row in the last screenshot is in a colour
# (navy: drawn, the selection's light red: selected), as a percentage.
alongline() {
  convert "$lastshot" -crop "$((lx2 - lx1 - 20))x5+$((lx1 + 10))+$((ly - 2))" +repage -fuzz 12% -fill black \
    -opaque "$1" -fill white +opaque black -scale "x1!" -threshold 99% -negate -format '%[fx:int(100*mean+0.5)]' info:
}
lineshown() { [ "$(alongline navy)" -ge 90 ]; }
lineselected() { [ "$(alongline '#FF807F')" -ge 90 ]; }
linegone() { [ "$(alongline navy)" -le 5 ] && [ "$(alongline '#FF807F')" -le 5 ]; }

# A line drawn with the line tool of the menu on the empty paper right of
# the carton, below the design check panel: a click at its start, one at
# its end for its direction and one there again for its length; Esc twice
# ends the tool. Sets ly, lx1 and lx2.
drawline() {
  local panel x y w h
  lx1=$((bx + bw + 20)) lx2=$((wx + ww - 30)) ly=$((by + bh * 3 / 4))
  panel=$(windowid '^设计检查$')
  if [ -n "$panel" ]; then
    read -r x y w h <<<"$(geometry "$panel")"
    [ $ly -le $((y + h + 20)) ] && ly=$((y + h + 40))
  fi
  [ $((lx2 - lx1)) -ge 80 ] && [ $ly -lt $((wy + wh - 60)) ] || fail "no empty paper beside the carton to draw on"
  keys alt+t g l
  clickat $lx1 $ly
  clickat $lx2 $ly
  clickat $lx2 $ly
  keys Escape Escape
}
