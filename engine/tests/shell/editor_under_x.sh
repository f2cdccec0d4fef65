#!/usr/bin/env bash
# The world editor in a real window on a virtual X display, used as a person uses it: it drags a map
# group, paints an area, adds a marker with a note, saves (Ctrl+S), undoes (Ctrl+Z) and leaves
# (Escape, then Return to save first). The files on disk tell what arrived. Run by ctest, on a virtual display of its own:
# editor_under_x.sh VOREN MAKE_SAMPLE_GAME. With VOREN_KEEP_DIR set, dumps of the screen
# after each step are kept there as XWD files (when xwd is installed).
set -u
program=$1
make_sample=$2
name="editor window test"
source "$(dirname "$0")/x_window.sh"
make_work_folder --layout
mkdir -p "$work/data/areas"
start_in_window --game "$work/game" --edit --atlas-layout "$work/data/atlas_layout.json" --view-map 40 \
  --at 8600,8600,0
eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT, X, Y
shot_number=0
shot() {
  shot_number=$((shot_number + 1))
  if [ -n "${VOREN_KEEP_DIR:-}" ]; then
    sleep 0.5
    xwd -root -silent >"$VOREN_KEEP_DIR/editor_x_${shot_number}_$1.xwd" 2>/dev/null || true
  fi
}
# A point of the window given in thousandths of its width and height.
at() { xdotool mousemove --window "$window" $((WIDTH * $1 / 1000)) $((HEIGHT * $2 / 1000)); sleep 0.1; }
drag() {
  at "$1" "$2"
  xdotool mousedown 1
  local i
  for i in 1 2 3 4 5; do at $(($1 + ($3 - $1) * i / 5)) $(($2 + ($4 - $2) * i / 5)); done
  xdotool mouseup 1
  sleep 0.3
}
keys() { xdotool key --window "$window" "$@"; sleep 0.3; }
# Waits up to 30 s for a file to hold a text (or, with "!", to lose it).
wait_for() {
  local n
  for n in $(seq 1 300); do
    if [ "$2" = "!" ]; then
      grep -q "$3" "$1" 2>/dev/null || return 0
    else
      grep -q "$2" "$1" 2>/dev/null && return 0
    fi
    sleep 0.1
  done
  return 1
}

sleep 1  # the editor has loaded and drawn its first frames
shot opened
# Segments, the default tool: the map group under the middle of the picture goes to the right.
drag 500 500 650 500
shot group_dragged
# The brush paints a stroke on open ground, which starts Area 1.
keys b
drag 300 650 380 680
shot painted
# The marker tool on a painted cell asks for its note.
keys p
at 320 660
xdotool click 1
sleep 0.3
xdotool type --window "$window" "gate"
shot marker_dialog
keys Return
keys ctrl+s
wait_for "$work/data/areas/area_1.json" '"gate"' || fail "the saved area holds no marker"
wait_for "$work/data/world_layout.json" "moved by hand" || fail "the saved layout does not hold the moved group"
shot saved
keys ctrl+z
shot undone
keys Escape
shot leave_question
keys Return
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "leaving did not end the run"
wait "$pid"; code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
# The question's Save stored the undone marker: the area keeps its cells and has no marker now.
grep -q '"gate"' "$work/data/areas/area_1.json" && fail "the undone marker is still stored"
grep -A1 '"rows"' "$work/data/areas/area_1.json" | grep -q '\.' || fail "the stored area lost its cells"
echo "editor window test: dragged a group, painted, marked, saved, undid and left with 0"
