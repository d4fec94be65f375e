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
  # x y width height of a window.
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
# A point of a dialog given in its layout's units (the width and height of
# the whole dialog in those units follow): sets px and py.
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
typetext() { xdotool type --delay 60 "$1"; sleep 0.3; }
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

# A fresh user: home, settings and run-time folders of their own, and the
# example carton saved by the console.
newuser() {
  work=$(mktemp -d)
  chmod 700 "$work"
  mkdir -p "$work/D" "$work/config"
  export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work QUORBYX_REGISTRY_DIR=$work/registry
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
  # Drawn once the window is mapped; give its first paint a moment.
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

# The carton's box on the screen: where the design's lines are drawn in
# the main window (the lines are navy). Sets bx by bw bh and the window's
# wx wy ww wh.
cartonbox() {
  local g
  read -r wx wy ww wh <<<"$(geometry "$win")"
  g=$(convert "$lastshot" -crop "${ww}x${wh}+${wx}+${wy}" +repage -fuzz 10% -fill white +opaque navy -format '%@' info:)
  bw=${g%%x*} g=${g#*x}
  bh=${g%%+*} g=${g#*+}
  bx=$((wx + ${g%%+*})) by=$((wy + ${g#*+}))
  [ "$bw" -gt 100 ] && [ "$bh" -gt 100 ] || fail "the carton is not in sight (its lines cover ${bw}x${bh} pixels)"
}

# Pictures that differ in more than a few pixels.
differ() {
  local n
  n=$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  [ "${n%.*}" -gt "${3:-50}" ]
}

# The bars of the main frame are in sight: between the menu and the
# carton's view lies a band of the frame's grey (tool bars), and under the
# view a status bar row, not the design's white.
barsinsight() {
  read -r wx wy ww wh <<<"$(geometry "$win")"
  local band
  # The left third of the row under the menu (the design check panel may
  # stand at the right).
  band=$(convert "$lastshot" -crop "$((ww / 3))x16+$wx+$((wy + 26))" +repage -fuzz 2% -fill black +opaque white \
    -format '%[fx:mean]' info:)
  awk -v m="$band" 'BEGIN{exit !(m < 0.5)}'
}

# The line tool from the menu and a line drawn under the carton: the first
# click sets its start, the next its direction and the last its end. Sets
# ly, lx1 and lx2.
drawline() {
  keys alt+t g l
  ly=$((by + bh + 30)) lx1=$((bx + 10)) lx2=$((bx + 150))
  [ $ly -lt $((wy + wh - 40)) ] || ly=$((by - 30))
  clickat $lx1 $ly
  clickat $lx2 $ly
  clickat $lx2 $ly
  keys Escape
}

