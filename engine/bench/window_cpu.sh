#!/usr/bin/env bash
# The share of a core a real window takes, at rest and while the Avatar walks: voren in a window on
# a virtual 1280 × 1024 display of its own (Xvfb, so Mesa's software GL draws), the sample game, the
# Avatar walked round a square by the right button held and the pointer moved, as a player walks
# him. The program's own CPU time (user + system, from /proc) over SECONDS of each, after a few
# seconds of start-up. Goals: walking at most 10% of a core, at rest at most 3%.
#   engine/bench/window_cpu.sh BUILD_DIR [SECONDS] [WINDOW]
set -euo pipefail
build=$1
seconds=${2:-10}
size=${3:-1280x720}
program="$build/engine/src/shell/voren"
make_sample="$build/engine/src/samples/make_sample_game"
for need in "$program" "$make_sample"; do
  [ -x "$need" ] || { echo "window cpu: $need is missing (build voren and make_sample_game)" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=""
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
"$make_sample" "$work/game" >/dev/null
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")" SDL_AUDIODRIVER=dummy VOREN_NO_MESSAGE_BOX=1 HOME="$work"
unset SDL_VIDEODRIVER
ticks=$(getconf CLK_TCK)

# CPU seconds (user + system) the process has used so far.
cpu_seconds() {
  awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$pid/stat"
}

# Runs the program with a --play script; prints the share of a core over the measured seconds.
measure() {
  "$program" --game "$work/game" --skip-opening --window "$size" --play "$1" 2>"$work/log" &
  pid=$!
  sleep 4
  local from to
  from=$(cpu_seconds)
  sleep "$seconds"
  to=$(cpu_seconds)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  awk -v a="$from" -v b="$to" -v s="$seconds" 'BEGIN { printf "%.1f%%", 100 * (b - a) / s }'
}

# The pointer round the Avatar, a side every 12 game updates, held down from the first.
walk="2:move:230,100;3:rdown"
for ((f = 15; f < 30 * (seconds + 8); f += 12)); do
  case $(((f / 12) % 4)) in
    0) at=230,100 ;; 1) at=160,150 ;; 2) at=90,100 ;; 3) at=160,50 ;;
  esac
  walk+=";$f:move:$at"
done
rest=$(measure "2:move:160,100")
walking=$(measure "$walk")
echo "window cpu: $size, $seconds s each: at rest $rest of a core, walking $walking"
