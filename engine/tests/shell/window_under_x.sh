#!/usr/bin/env bash
# The program in a real window on a virtual X display: it opens its window, draws the game, takes
# keys, and ends through the menu: Escape, 6 (the quit box), y. Run by ctest through xvfb-run: window_under_x.sh VOREN MAKE_SAMPLE_GAME.
set -u
program=$1
make_sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_sample" "$work/game" >/dev/null || { echo "window test: cannot write the sample game"; exit 1; }

unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy VOREN_NO_MESSAGE_BOX=1 HOME="$work"
"$program" --game "$work/game" --skip-opening 2>"$work/log" &
pid=$!
window=$(timeout 60 xdotool search --sync --name "U8 Lumen Arch" | head -n 1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  echo "window test: no window appeared"; cat "$work/log"; exit 1
fi
sleep 1  # a few frames drawn
xdotool key --window "$window" Up
sleep 0.5
xdotool key --window "$window" Escape
sleep 0.5
xdotool key --window "$window" 6
sleep 0.5
xdotool key --window "$window" y
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"; echo "window test: the menu's quit did not end the run"; cat "$work/log"; exit 1
fi
wait "$pid"; code=$?
cat "$work/log"
[ "$code" -eq 0 ] || { echo "window test: exit code $code"; exit 1; }
echo "window test: the window opened, took Up, opened the menu and quit through it with 0"
