#!/usr/bin/env bash
# A first run as a player meets it, in a real window on a virtual X display: the intro movie plays,
# the opening scene brings the camera down to the Avatar, the name entry takes a typed name (and no
# letter of Alt+X or of the quit box's No), and Up walks him. F7 keeps where he got to; a headless
# run of that quick save reports his name and place.
# Run by ctest, on a virtual display of its own: opening_under_x.sh VOREN MAKE_SAMPLE_GAME.
set -u
program=$1
make_sample=$2
name="opening test"
source "$(dirname "$0")/x_window.sh"
make_work_folder
start_in_window --game "$work/game" --saves "$work/saves"
wait_for_line "movie: intro" || fail "the intro movie did not start"
wait_for_line "startup: hatched FIRST egg" || fail "the opening did not follow the movie"
sleep 0.5  # the name entry is open
# Alt+X asks about quitting and types no "x"; No goes back to the name entry and types no "n".
xdotool key --window "$window" alt+x
sleep 0.5
xdotool key --window "$window" n
sleep 0.3
xdotool type --window "$window" --delay 50 "Shamino"
xdotool key --window "$window" Return
sleep 2  # the camera comes down to the Avatar, who is then free
xdotool keydown --window "$window" Up
sleep 1
xdotool keyup --window "$window" Up
sleep 0.5
xdotool key --window "$window" F7
wait_for_line "save: slot 101 " || fail "F7 did not quick-save (is the Avatar still held?)"
quit_through_menu

# Where the quick save has him: named as typed, and away from his start in the room.
SDL_VIDEODRIVER=dummy "$program" --game "$work/game" --saves "$work/saves" --load 101 --dump-npcs \
  --screenshot "$work/saved.png" 2>"$work/saved.log"
avatar=$(grep "^actor   1 " "$work/saved.log")
echo "$avatar"
case "$avatar" in
  *" Shamino "*) ;;
  *) echo "$name: the name entry did not name the Avatar"; cat "$work/saved.log"; exit 1 ;;
esac
case "$avatar" in
  *" at  4480, 4544,"*) echo "$name: Up did not walk the Avatar"; exit 1 ;;
esac
echo "$name: the intro played, the opening freed the named Avatar and Up walked him"
