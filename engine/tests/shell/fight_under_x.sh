#!/usr/bin/env bash
# A real-time fight won in a real window on a virtual X display: C takes up combat mode while the
# fight sample's ghoul is still across the room, then left double clicks on the ghoul beside the
# Avatar strike it until it falls; the menu's quit then ends the run. Run by ctest, on a virtual
# display of its own: fight_under_x.sh VOREN MAKE_SAMPLE_GAME.
set -u
program=$1
make_sample=$2
name="fight test"
source "$(dirname "$0")/x_window.sh"
make_work_folder --fight
start_in_window --game "$work/game" --saves "$work/saves" --skip-opening --combat realtime
wait_for_line "game: started" || true
xdotool key --window "$window" c
wait_for_line "combat: the Avatar enters combat mode" || fail "C did not take up combat mode"
# The game's picture fills the window's height; its 320 x 200 pixels start at the left edge. The
# ghoul comes to stand on the Avatar's right, at game pixel 191,100.
read -r WIDTH HEIGHT < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH|HEIGHT/ {printf "%s ", $2}')
x=$((191 * HEIGHT / 200))
y=$((100 * HEIGHT / 200))
xdotool mousemove --window "$window" "$x" "$y"
for _ in $(seq 1 60); do
  grep -q "^actor 5 (GHOUL, shape 119) dies" "$work/log" && break
  kill -0 "$pid" 2>/dev/null || break
  xdotool click --repeat 2 --delay 80 1
  sleep 0.4
done
grep -q "^hit: 1 -> 5 " "$work/log" || fail "the Avatar never struck the ghoul"
grep -q "^actor 5 (GHOUL, shape 119) dies" "$work/log" || fail "the ghoul did not fall"
grep -q "^actor 1 (Avatar, shape 1) dies" "$work/log" && fail "the Avatar fell"
quit_through_menu
echo "$name: double clicks on the ghoul killed it in real time, and the menu quit the run with 0"
