#!/usr/bin/env bash
# The program as `cmake --install` lays it out: installed into a temporary prefix, run headless on
# the sample game from a working folder elsewhere, it reads the engine's data from the prefix's
# share folder, through no link, and writes nothing into the prefix. The desktop entry validates.
# Arguments: the build folder, the cmake program.
set -euo pipefail
build=$1
cmake=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "installed run: $*" >&2; exit 1; }

prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "install failed"; }
for f in bin/voren bin/make_sample_game share/voren/data/virtues.json share/applications/voren.desktop \
         share/icons/hicolor/64x64/apps/voren.png; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
[ -e "$prefix/bin/data" ] && fail "bin/data exists: the installed program must find its data without a link"
[ "$(head -c 8 "$prefix/share/icons/hicolor/64x64/apps/voren.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the icon is not a PNG"
system_font=/usr/share/sounds/sf2/TimGM6mb.sf2
font_link=$prefix/share/voren/data/soundfont/u8_gm.sf2
if [ -f "$system_font" ]; then
  [ "$(readlink "$font_link")" = "$system_font" ] || fail "the SoundFont is not a link to $system_font"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/voren.desktop" || fail "the desktop entry does not validate"
fi

work=$tmp/work
mkdir -p "$work/home"
# Stray data files where a build's program would look: beside the program, two folders up from it
# (for an install in ~/.local, that is ~/data) and the working folder's data/ and engine/data/. The
# installed program reads none of them.
for stray in "$prefix/bin/data" "$tmp/data" "$work/data" "$work/engine/data"; do
  mkdir -p "$stray"
  for f in companions.json creatures.json stages.json; do echo "stray {" >"$stray/$f"; done
done
snapshot() { (cd "$prefix" && find . -exec stat -c '%n %s %Y %a' {} + | sort); }
snapshot >"$tmp/before"
"$prefix/bin/make_sample_game" "$work/game" >/dev/null
cd "$work"
HOME=$work/home "$prefix/bin/voren" --game game --skip-opening --screenshot shot.png --frames 3 \
  --record-audio sound.wav >"$tmp/out.log" 2>"$tmp/err.log" || { cat "$tmp/err.log" >&2; fail "the run failed"; }
[ "$(head -c 4 shot.png | od -An -c | tr -d ' ')" = "211PNG" ] || fail "no screenshot"
[ -s "$tmp/out.log" ] && fail "the run printed on stdout: $(cat "$tmp/out.log")"
data=$prefix/bin/../share/voren/data
if [ -f "$system_font" ]; then
  grep -q "^music: SoundFont $data/soundfont/u8_gm.sf2 " "$tmp/err.log" ||
    { cat "$tmp/err.log" >&2; fail "the SoundFont was not read from $data"; }
fi
# The shipped virtues.json is found: the working folder and the empty home hold no data, so only the
# prefix can have given it.
grep -q "virtues.json not found" "$tmp/err.log" && { cat "$tmp/err.log" >&2; fail "virtues.json was not found in $data"; }
if grep -E "not valid JSON|$work/data|$work/engine/data|$tmp/data|$prefix/bin/data" "$tmp/err.log" >&2; then
  fail "the installed program read a data folder that is not its own"
fi
snapshot >"$tmp/after"
diff "$tmp/before" "$tmp/after" >&2 || fail "the run changed the prefix"
echo "installed run: ok"
