#!/usr/bin/env bash
# The program ended by a signal, as a shell or a service manager ends it. A headless run stopped
# before its last frame by SIGINT, SIGTERM or SIGHUP says in one line where it got to and what it did
# not write, leaves no screenshot (not even a part of one) and ends with the code shells give such a
# program (128 + the signal). A run in a window ends with 0 on each, as when its window is closed.
# Arguments: the program, the sample game writer.
set -u
program=$1
make_sample=$2
name="signals test"
source "$(dirname "$0")/x_window.sh"
work=$(mktemp -d)
xvfb_pid=""
pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
"$make_sample" "$work/game" >/dev/null || { echo "$name: cannot write the sample game"; exit 1; }
export HOME=$work SDL_AUDIODRIVER=dummy VOREN_NO_MESSAGE_BOX=1

frames=5000000
for case in "INT 130 interrupted" "TERM 143 interrupted by SIGTERM" "HUP 129 interrupted by SIGHUP"; do
  read -r signal code words <<<"$case"
  rm -f "$work"/shot*
  SDL_VIDEODRIVER=dummy "$program" --game "$work/game" --screenshot "$work/shot.png" --frames "$frames" \
    2>"$work/log" &
  pid=$!
  # The game has started (its opening's first egg hatched) and runs its frames.
  wait_for_line "startup: hatched FIRST egg" || fail "the headless run did not start"
  sleep 0.5
  kill -"$signal" "$pid"
  wait "$pid"
  got=$?
  [ "$got" -eq "$code" ] || fail "SIG$signal gave exit code $got, not $code"
  grep -Eq "^run: $words at frame [0-9]+ of $frames; the screenshot was not written$" "$work/log" ||
    fail "SIG$signal: no line saying the run was $words before writing its screenshot"
  ls "$work" | grep -q '^shot' && fail "SIG$signal left $(ls "$work" | grep '^shot')"
  echo "$name: SIG$signal ended the headless run with $code: $(grep '^run: ' "$work/log")"
done

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  start_display
  for signal in INT TERM HUP; do
    start_in_window --game "$work/game" --skip-opening
    sleep 1  # a few frames drawn
    kill -"$signal" "$pid"
    wait "$pid"
    got=$?
    [ "$got" -eq 0 ] || fail "SIG$signal gave the window run exit code $got, not 0"
    echo "$name: SIG$signal ended the window run with 0"
  done
fi
echo "$name: ok"
