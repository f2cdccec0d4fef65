# The pieces the window tests share, sourced by them: a work folder with the sample game, a virtual
# display of the test's own, the program started in a real window there, waits on its log, and the
# end of the run through the menu's quit. The sourcing script sets `name` (what its failures begin
# with) first.

# Writes the sample game into a fresh work folder ($work, removed on exit with the display); extra
# arguments go to the sample game writer before the folder. Then starts the display.
make_work_folder() {
  work=$(mktemp -d)
  xvfb_pid=""
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
  "$make_sample" "$@" "$work/game" >/dev/null || { echo "$name: cannot write the sample game"; exit 1; }
  start_display
}

# A display of this test's own. The X server picks a free display number itself, so window tests
# run side by side never share a screen (picking a number first and starting the server after
# leaves a gap in which two tests can take the same one).
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "$name: the virtual display did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# Starts the program with the arguments in a window ($pid, $window), its log in $work/log.
start_in_window() {
  unset SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=dummy VOREN_NO_MESSAGE_BOX=1 HOME="$work"
  "$program" "$@" 2>"$work/log" &
  pid=$!
  find_window
}

# The program's own shown window ($window). The window tree is walked again until it shows; a window
# that goes away during one walk only makes that walk fail. SDL may replace the window it first made
# while it sets up its renderer, so the window counts once two walks half a second apart find it.
find_window() {
  window=""
  local seen=""
  for _ in $(seq 1 600); do
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name "U8 Lumen Arch" 2>/dev/null | head -n 1)
    [ -n "$window" ] && [ "$window" = "$seen" ] && return 0
    seen=$window
    kill -0 "$pid" 2>/dev/null || break
    if [ -n "$window" ]; then sleep 0.5; else sleep 0.1; fi
  done
  fail "no window appeared"
}

fail() {
  kill "$pid" 2>/dev/null
  echo "$name: $1"
  cat "$work/log"
  exit 1
}

# Waits up to a minute for a line of the log that starts with $1; false when the run ended first.
wait_for_line() {
  for _ in $(seq 1 600); do
    grep -q "^$1" "$work/log" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Escape, 6 (the quit box), y; the run must then end with 0. Prints its log.
quit_through_menu() {
  xdotool key --window "$window" Escape
  sleep 0.5
  quit_from_open_menu
}

# 6 (the quit box) and y in the open menu; the run must then end with 0. Prints its log.
quit_from_open_menu() {
  xdotool key --window "$window" 6
  sleep 0.5
  xdotool key --window "$window" y
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the menu's quit did not end the run"
  wait "$pid"
  local code=$?
  cat "$work/log"
  [ "$code" -eq 0 ] || { echo "$name: exit code $code"; exit 1; }
}
