#!/usr/bin/env bash
# Windows and the screen they are shown on, a 1280 × 1024 virtual display, without a window manager
# and with one: a --window larger than the display opens shrunk to fit it in its ratio, with one line
# saying so, and wholly on the screen; --fullscreen fills the screen, the picture and the side panel
# laid out for it. Each case leaves a grab of the screen in $VOREN_SHOTS when that names a folder.
# Run by ctest: window_fit_under_x.sh VOREN MAKE_SAMPLE_GAME.
set -u
program=$1
make_sample=$2
name="window fit test"
here=$(dirname "$0")
source "$here/x_window.sh"
make_work_folder
wm_pid=""
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT

# The screen as it is now, as $work/NAME.png (copied to $VOREN_SHOTS), with the share of each
# rectangle given (X Y W H ...) that is not black in $shares.
grab() {
  local shot=$1
  shift
  xwd -root -silent -display "$DISPLAY" >"$work/screen.xwd" || fail "cannot grab the screen"
  shares=$(python3 "$here/screen_grab.py" "$work/screen.xwd" "$work/$shot.png" "$@") || fail "cannot read the grab"
  if [ -n "${VOREN_SHOTS:-}" ]; then cp "$work/$shot.png" "$VOREN_SHOTS/"; fi
}

# The shown window's place and size: X, Y, WIDTH, HEIGHT.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

# The window lies wholly on the screen, at the size given (at most that, in its ratio, with a frame
# round it: "framed").
expect_on_screen() {
  window_geometry
  if [ "${4:-}" = framed ]; then
    [ "$WIDTH" -le "$1" ] && [ "$WIDTH" -ge $(($1 - 40)) ] &&
      [ $((WIDTH * $2 / $1 - HEIGHT)) -ge -1 ] && [ $((WIDTH * $2 / $1 - HEIGHT)) -le 1 ] ||
      fail "$3: the window is ${WIDTH}x$HEIGHT, not at most $1x$2 in its ratio"
  else
    [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ] || fail "$3: the window is ${WIDTH}x$HEIGHT, not $1x$2"
  fi
  # xdotool tells a framed window's place with its frame added; the grab shows where it lies.
  [ "${4:-}" = framed ] && return 0
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
    fail "$3: the window lies at $X,$Y, partly off the screen"
}

# A picture at least a tenth drawn: the share printed by `grab`.
expect_drawn() {
  awk -v s="$1" 'BEGIN { exit !(s > 0.1) }' || fail "$2: only $1 of it is drawn"
}

# Fullscreen: the whole screen, the picture 984 × 738 at the left, the panel beside it, the menu whole.
fullscreen() {
  local label=$1
  start_in_window --game "$work/game" --skip-opening --fullscreen
  sleep 1.5
  expect_on_screen 1280 1024 "$label"
  xdotool key --window "$window" Escape
  sleep 1
  grab "$label" 0 143 984 100 990 300 280 400
  read -r picture panel <<<"$shares"
  expect_drawn "$picture" "$label: the options page's top"
  expect_drawn "$panel" "$label: the side panel"
  quit_from_open_menu >/dev/null
}

# Too large a window: shrunk, with its line, the side panel on the screen beside the picture.
too_large() {
  local label=$1 size=$2 framed=${3:-}
  start_in_window --game "$work/game" --skip-opening --window "$size"
  sleep 1.5
  expect_on_screen 1280 720 "$label" "$framed"
  [ "$(grep -c "^window: $size does not fit" "$work/log")" -eq 1 ] &&
    grep -q "^window: $size does not fit the display's usable 1280x1024; opened at ${WIDTH}x$HEIGHT$" "$work/log" ||
    fail "$label: no one line says the window was shrunk to ${WIDTH}x$HEIGHT"
  # The window, a frame round it or not, lies across the middle of the screen, black above and
  # below; the side panel fills the screen's right quarter.
  grab "$label" 0 0 1280 60 0 964 1280 60 980 420 260 200
  read -r above below panel <<<"$shares"
  awk -v a="$above" -v b="$below" 'BEGIN { exit !(a < 0.01 && b < 0.01) }' ||
    fail "$label: the window reaches the screen's top or bottom ($above, $below drawn)"
  expect_drawn "$panel" "$label: the side panel"
  quit_through_menu >/dev/null
}

too_large no-wm-window 1920x1080
fullscreen no-wm-fullscreen

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
sleep 1
kill -0 "$wm_pid" 2>/dev/null || { echo "$name: the window manager did not start"; cat "$work/wm.log"; exit 1; }
too_large wm-window 3840x2160 framed
fullscreen wm-fullscreen
echo "window fit test: too large windows opened shrunk and whole on the screen, fullscreen laid out for the screen, with and without a window manager"
