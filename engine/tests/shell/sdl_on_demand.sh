#!/usr/bin/env bash
# SDL is loaded only by a run that needs it: the version, a run without video and a headless
# screenshot run start without SDL's libraries, and draw the same picture; a headless run given a
# window size (its hidden window) or a controller database loads them.
# Arguments: the program, the sample game writer.
set -euo pipefail
voren=$1
make_sample=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "sdl on demand: $*" >&2; exit 1; }
export HOME=$tmp/home VOREN_NO_MESSAGE_BOX=1
mkdir -p "$HOME"
"$make_sample" "$tmp/game" >/dev/null

# Whether the run given loads SDL, by the dynamic loader's own account of the libraries it starts.
loads_sdl() {
  local log=$tmp/loader.log
  LD_DEBUG=libs "$@" >/dev/null 2>"$log" || { cat "$log" >&2; fail "the run failed: $*"; }
  grep -q 'calling init: .*libSDL2' "$log"
}

loads_sdl "$voren" --version && fail "--version loads SDL"
loads_sdl "$voren" --game "$tmp/game" --no-video --screenshot "$tmp/bare.png" &&
  fail "a run without video loads SDL"
loads_sdl "$voren" --game "$tmp/game" --screenshot "$tmp/shot.png" && fail "a headless screenshot run loads SDL"
cmp -s "$tmp/bare.png" "$tmp/shot.png" || fail "the run without video drew another picture"
loads_sdl "$voren" --game "$tmp/game" --window 640x400 --screenshot "$tmp/window.png" ||
  fail "a headless run with a window size does not load SDL"
printf '' >"$tmp/controllers.txt"
VOREN_CONTROLLER_DB=$tmp/controllers.txt loads_sdl "$voren" --game "$tmp/game" --screenshot "$tmp/pads.png" ||
  fail "a headless run with a controller database does not load SDL"
echo "sdl on demand: ok"
