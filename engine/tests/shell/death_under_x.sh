#!/usr/bin/env bash
# A fight to the death in a real window on a virtual X display: the fight sample's ghoul kills the
# Avatar in a real-time fight, the epitaph comes up, Return answers it and the menu opens on its main
# page, whose quit entry (6, then y) ends the run. Run by ctest, on a virtual display of its own:
# death_under_x.sh VOREN MAKE_SAMPLE_GAME.
set -u
program=$1
make_sample=$2
name="death test"
source "$(dirname "$0")/x_window.sh"
make_work_folder --fight
start_in_window --game "$work/game" --saves "$work/saves" --skip-opening --combat realtime
wait_for_line "actor 1 (Avatar, shape 1) dies" || fail "the ghoul did not kill the Avatar"
# The epitaph comes up a few seconds after he falls; Return before it does nothing here.
for _ in $(seq 1 30); do
  grep -q "^game over: the menu opens" "$work/log" && break
  kill -0 "$pid" 2>/dev/null || break
  xdotool key --window "$window" Return
  sleep 1
done
grep -q "^music: stop" "$work/log" || fail "the epitaph was not answered"
wait_for_line "game over: the menu opens" || fail "the menu did not open after the epitaph"
sleep 0.5
quit_from_open_menu
echo "$name: the Avatar died, the epitaph was answered, the menu opened and quit the run with 0"
