#!/usr/bin/env bash
# The packaged 28-minute piece rendered to a WAV by two whole processes, taking turns: the engine's
# vr_midi_to_wav and FluidSynth's own command line, reverb and chorus off, 96 voices and linear
# interpolation as the engine's synthesizer has (set after the player's start, which would reset
# it, is told to leave the synthesizer alone). Prints each run's wall time, the ratio of the
# medians and how the two renders' loudness envelopes correlate.
#   engine/bench/music_wav_race.sh BUILD_DIR [RUNS] [SONG.mid] [FONT.sf2]
set -euo pipefail
build=$1
runs=${2:-3}
song=${3:-/usr/share/planetblupi/music/music000.mid}
font=${4:-/usr/share/sounds/sf2/TimGM6mb.sf2}
engine="$build/engine/bench/vr_midi_to_wav"
for need in "$engine" "$song" "$font"; do
  [ -e "$need" ] || { echo "music race: $need is missing (scripts/setup --bench installs the peers)" >&2; exit 1; }
done
command -v fluidsynth >/dev/null || { echo "music race: no fluidsynth command (scripts/setup --bench)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "interp 1" >"$work/linear.cfg"

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/engine.times"
: >"$work/peer.times"
for ((i = 1; i <= runs; ++i)); do
  seconds "$engine" "$font" "$song" "$work/engine.wav" >>"$work/engine.times"
  seconds fluidsynth -ni -q -F "$work/peer.wav" -T wav -O s16 -r 44100 -o synth.reverb.active=0 \
    -o synth.chorus.active=0 -o synth.polyphony=96 -o player.reset-synth=0 -f "$work/linear.cfg" \
    "$font" "$song" >>"$work/peer.times"
done
engine_s=$(median <"$work/engine.times")
peer_s=$(median <"$work/peer.times")
echo "engine:     $(tr '\n' ' ' <"$work/engine.times")s (median $engine_s s)"
echo "fluidsynth: $(tr '\n' ' ' <"$work/peer.times")s (median $peer_s s)"
awk -v e="$engine_s" -v p="$peer_s" 'BEGIN { printf "ratio: the engine renders %.2fx as fast\n", p / e }'
"$engine" --compare "$work/engine.wav" "$work/peer.wav"
