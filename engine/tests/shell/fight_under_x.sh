#!/usr/bin/env bash
# A real-time fight won in a real window on a virtual X display: god mode on, C takes up combat mode
# while the fight sample's ghoul is still across the room, then left double clicks on the ghoul beside the
# Avatar strike it until it falls; the menu's quit then ends the run. Run by ctest, on a virtual
# display of its own: fight_under_x.sh VOREN MAKE_SAMPLE_GAME.
set -u
program=$1
make_sample=$2
name="fight test"
source "$(dirname "$0")/x_window.sh"
make_work_folder --fight
# God mode (Ctrl+G in debug mode) keeps the Avatar standing however the dice fall: the test is about
# clicks becoming blows.
start_in_window --game "$work/game" --saves "$work/saves" --skip-opening --combat realtime --debug
sleep 0.3  # a few frames drawn
xdotool key --window "$window" ctrl+g
xdotool key --window "$window" c
wait_for_line "combat: the Avatar enters combat mode" || fail "C did not take up combat mode"
# The game's picture fills the window's height at 4:3 from its left edge (the side panel on its
# right): a game pixel is HEIGHT / 240 wide and HEIGHT / 200 high. The ghoul comes to stand north
# of the Avatar, its figure at game pixel 176,88.
HEIGHT=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')
x=$((176 * HEIGHT / 240))
y=$((88 * HEIGHT / 200))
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
