#!/usr/bin/env bash
# scripts/run on a stand-in checkout: a copy of the script over a tiny project whose two targets,
# `voren` and `make_sample_game`, are shell scripts copied into the places of the real programs, so
# the build takes no compiler. A `cmake` on PATH answers the build's target listing with a long one
# (a reader that stops at its first match breaks the pipe). Checked: every run builds the program
# after a change to it; a run with nothing to build prints only the program's own output; the tour's
# data folder is the user's, and a second --tour keeps an edit there and brings back a missing file;
# and no script pipes into `grep -q`.
# Arguments: the source tree, the cmake program.
set -euo pipefail
source_root=$1
real_cmake=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "run script: $*" >&2; exit 1; }

root=$tmp/checkout
mkdir -p "$root/scripts" "$tmp/bin" "$tmp/home"
cp "$source_root/scripts/run" "$root/scripts/run"
printf '#!/usr/bin/env bash\nexit 0\n' >"$root/scripts/setup"
chmod +x "$root/scripts/setup"

cat >"$tmp/bin/cmake" <<EOF
#!/usr/bin/env bash
if [ "\${3:-}" = "--target" ] && [ "\${4:-}" = "help" ]; then
  echo "voren: phony"
  for i in \$(seq 20000); do echo "target_\$i: phony"; done
  exit 0
fi
exec "$real_cmake" "\$@"
EOF
chmod +x "$tmp/bin/cmake"

cat >"$root/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(stand_in NONE)
if(VOREN_TESTS OR VOREN_BENCH)
endif()
# Globbed as the engine's sources are, so that every build first says it re-checks the folders.
file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*.sh)
foreach(pair "voren;engine/src/shell" "make_sample_game;engine/src/samples")
  list(GET pair 0 name)
  list(GET pair 1 folder)
  set(out ${CMAKE_BINARY_DIR}/${folder}/${name})
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${folder}
                     COMMAND cp ${CMAKE_SOURCE_DIR}/${name}.sh ${out}
                     COMMAND chmod +x ${out}
                     DEPENDS ${CMAKE_SOURCE_DIR}/${name}.sh)
  add_custom_target(${name} ALL DEPENDS ${out})
endforeach()
EOF

write_voren() {
  cat >"$root/voren.sh" <<EOF
#!/usr/bin/env bash
for a; do [ "\$a" = "--version" ] && { echo "voren $1"; exit 0; }; done
saves=
data=
while [ \$# -gt 0 ]; do
  case "\$1" in --saves) saves=\$2; shift ;; --data) data=\$2; shift ;; esac
  shift
done
if [ -n "\$saves" ]; then mkdir -p "\$saves"; echo save >"\$saves/voren_002.sav"; fi
[ -n "\$data" ] && echo "data \$data"
exit 0
EOF
}
write_voren one
cat >"$root/make_sample_game.sh" <<'EOF'
#!/usr/bin/env bash
case "$1" in
  --story-pack) mkdir -p "$(dirname "$2")"; echo pack >"$2" ;;
  --tour) mkdir -p "$2/game" "$2/data/areas"; echo game >"$2/game/STATIC"
          echo shipped >"$2/data/areas/garden.json"; echo shipped >"$2/data/tilekit.json" ;;
  *) mkdir -p "$1"; echo game >"$1/STATIC" ;;
esac
EOF

run() { PATH=$tmp/bin:$PATH HOME=$tmp/home VOREN_JOBS=2 "$root/scripts/run" "$@" >"$tmp/out" 2>"$tmp/err"; }
out_is() {
  [ "$(cat "$tmp/out")" = "$1" ] || { cat "$tmp/err" >&2; fail "$2: printed '$(cat "$tmp/out")', not '$1'"; }
}

run --version || { cat "$tmp/err" >&2; fail "the first run failed"; }
out_is "voren one" "the first run"
run --version || fail "the second run failed"
out_is "voren one" "a run with nothing to build"
grep -q ninja "$tmp/err" && fail "a run with nothing to build printed the build's lines: $(cat "$tmp/err")"

write_voren two
run --version || fail "the run after a change failed"
out_is "voren two" "the run after a change to the program"

tour_data=$tmp/home/.voren/tour/data
run --tour || { cat "$tmp/err" >&2; fail "the tour failed"; }
out_is "data $tour_data" "the tour"
[ -f "$tour_data/story/checkpoints.vrs" ] || fail "the tour's checkpoint is not in its data folder"
echo mine >"$tour_data/areas/garden.json"
rm "$tour_data/tilekit.json"
run --tour || fail "the second tour failed"
[ "$(cat "$tour_data/areas/garden.json")" = mine ] || fail "the second tour wrote over the user's edit"
[ -f "$tour_data/tilekit.json" ] || fail "the second tour did not bring back a file it ships"
grep -q "afresh" "$tmp/err" || fail "the tour does not say how to start afresh: $(cat "$tmp/err")"

if grep -rnE '\|[[:space:]]*grep[[:space:]]+(-[a-zA-Z]*q|--quiet)' "$source_root/scripts" "$source_root/.ci"; then
  fail "a script pipes into a grep that stops at its first match"
fi
echo "run script: ok"
