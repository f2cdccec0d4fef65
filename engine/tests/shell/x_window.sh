# The pieces the window tests share, sourced by them: a work folder with the sample game, the program
# started in a real window, waits on its log, and the end of the run through the menu's quit.
# The sourcing script sets `name` (what its failures begin with) first.

# Writes the sample game into a fresh work folder ($work, removed on exit); extra arguments go to
# the sample game writer before the folder.
make_work_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$make_sample" "$@" "$work/game" >/dev/null || { echo "$name: cannot write the sample game"; exit 1; }
}

# Starts the program with the arguments in a window ($pid, $window), its log in $work/log.
start_in_window() {
  unset SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=dummy VOREN_NO_MESSAGE_BOX=1 HOME="$work"
  "$program" "$@" 2>"$work/log" &
  pid=$!
  window=$(timeout 60 xdotool search --sync --name "U8 Lumen Arch" | head -n 1)
  [ -n "$window" ] || fail "no window appeared"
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
