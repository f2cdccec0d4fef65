#!/usr/bin/env bash
# The program in a real window on a virtual X display: it opens its window, draws the game, takes
# keys, and ends through the menu: Escape, 6 (the quit box), y. Run by ctest, on a virtual display of its own: window_under_x.sh VOREN MAKE_SAMPLE_GAME.
set -u
program=$1
make_sample=$2
name="window test"
source "$(dirname "$0")/x_window.sh"
make_work_folder
start_in_window --game "$work/game" --skip-opening
sleep 1  # a few frames drawn
xdotool key --window "$window" Up
sleep 0.5
quit_through_menu
echo "window test: the window opened, took Up, opened the menu and quit through it with 0"
