# Steps shared by the journeys that bring a drawing in as a layout, sourced
# after xsession.sh: the import tuning in the journey's own registry, the
# program's windows found by name, and the dialogs of a new layout answered
# until its window is up. The journey calls scratch, sets D, program and
# data (and pid, where it starts the program itself) and defines fail
# before it calls them.

# The tuning "Sheet layout" in $work/registry/user.reg. Its first line's
# eighth setting makes the drawing a layout, its seventh takes the first
# level of blocks as one-ups; the rows send every layer to the die. The
# drawing is read with these lines: no file is named like the tuning.
layouttuning() {
  local setting key
  setting=$(printf '0 0 0 0 0 0 1 1\0CUT * *\0DE 1 2\0KNIFE * *\0DE 1 2\0%s * *\0DE 1 2' 0 | od -An -tx1 |
    tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /,/g')
  key='HKEY_CURRENT_USER\Software\Plenor\Quorbyx\Defaults\Import tuning table'
  mkdir -p "$work/registry"
  cat >"$work/registry/user.reg" <<REG
REGEDIT4

[$key\\Sheet layout]
"ImportType"=dword:00000004
"ResourceName"=""
"DWBDesignFields"=hex(7):00
"PathName"="Parameters.reg"

[$key\\Sheet layout\\Parameters\\Import tuning file]
"TuningData"=hex(7):$setting,00,00
REG
}

named() { xdotool search --name "$1" 2>/dev/null | head -n1; }
# The program's message box: titled as the frame is before a document is
# open, but small.
box() {
  local w
  for w in $(xdotool search --name '^Ruxo Quorbyx$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    [ "${WIDTH:-1000}" -lt 700 ] && { echo "$w"; return; }
  done
}
# A window given the keys: there is no window manager to do it.
answer() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
  xdotool key "$2"
  sleep 0.5
}

# Keys typed into the layout window (main), one after the other, with time
# for each to be handled before the next.
keys() {
  local k
  xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
  sleep 0.3
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.5
  done
}
# A window of that title comes up: `opened` is its id; WHAT says in the
# failure which step should have opened it.
opens() {
  local title=$1 what=$2
  opened=
  shown() { opened=$(named "$title"); [ -n "$opened" ]; }
  waitfor "$deadline" shown || fail "$what shows no window titled $title"
}
# The window of that title goes away, or the journey fails with the message.
closes() {
  gone() { [ -z "$(named "$1")" ]; }
  waitfor "$deadline" gone "$1" || fail "$2"
}

# The import dialog, the machine choice and the side and grain warning of
# a new layout are answered with their default buttons until the window of
# the layout SHEET.DXF is up; main is that window.
awaitlayout() {
  local w pattern until
  layoutup() { [ -n "$(named '^Ruxo Quorbyx - SHEET.DXF')" ] || ! kill -0 "$pid" 2>/dev/null; }
  until=$((SECONDS + deadline))
  while ! layoutup && [ $SECONDS -lt $until ]; do
    for pattern in '^导入 DXF 文件' '^拼版设置$'; do
      w=$(named "$pattern")
      [ -n "$w" ] && answer "$w" Return
    done
    w=$(box)
    [ -n "$w" ] && answer "$w" Return
    sleep 0.3
  done
  kill -0 "$pid" 2>/dev/null || fail "the program ended before the layout was shown"
  main=$(named '^Ruxo Quorbyx - SHEET.DXF')
  [ -n "$main" ] || fail "the drawing did not come in as a layout"
  # A box still standing (the side and grain warning) goes first.
  sleep 1
  w=$(box)
  [ -n "$w" ] && answer "$w" Return
}

# The program started on the display with $D/SHEET.DXF given at start, as
# the journeys that bring the drawing in open it; returns once the layout
# window (main) is up, with the program's output in run.log.
openlayout() {
  startxserver
  desktopenv "$data"
  chmod 700 "$work"
  (cd "$D" && exec "$program" nosplash SHEET.DXF) >"$work/run.log" 2>&1 &
  pid=$!
  awaitlayout
}

# Whether the program has ended; its main frame up, or the program gone.
ended() { ! kill -0 "$pid" 2>/dev/null; }
frameup() { [ -n "$(named '^Ruxo Quorbyx$')" ] || ended; }

# The program started in the scratch folder with no file: sets pid, and
# main to its main frame once that is up.
startprogram() {
  startxserver
  desktopenv "$data"
  chmod 700 "$work"
  (cd "$D" && exec "$program" nosplash) >"$work/run.log" 2>&1 &
  pid=$!
  waitfor "$deadline" frameup
  ended && fail "the program ended at start-up"
  main=$(named '^Ruxo Quorbyx$')
}

# No box of the program's may stand after a step: one that does is kept as
# the picture "<step>-box" and fails the journey with "<what> shows a
# message box". The journey defines shot.
nobox() {
  sleep 1
  local w
  w=$(box)
  [ -z "$w" ] || { shot "$1-box"; fail "$2 shows a message box"; }
}
