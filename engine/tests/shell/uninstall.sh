#!/usr/bin/env bash
# Two installs of this build, one into a prefix and one staged through DESTDIR (which rewrites the
# build folder's own install_manifest.txt): the first install's uninstall removes every file it put
# in place and leaves the second whole; the second's then empties its own.
# Arguments: the build folder, the cmake program.
set -euo pipefail
build=$1
cmake=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "uninstall: $*" >&2; exit 1; }

first=$tmp/first
stage=$tmp/stage
"$cmake" --install "$build" --prefix "$first" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "install failed"; }
DESTDIR=$stage "$cmake" --install "$build" --prefix /usr/local >"$tmp/install.log" ||
  { cat "$tmp/install.log" >&2; fail "the staged install failed"; }
second=$stage/usr/local
files() { (cd "$1" && find . \( -type f -o -type l \) | sort); }
[ -x "$first/share/voren/uninstall" ] || fail "no uninstall in $first/share/voren"
grep -qx "bin/voren" "$first/share/voren/install_manifest.txt" || fail "the manifest does not list bin/voren"
files "$second" >"$tmp/second.before"

"$first/share/voren/uninstall" >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "the uninstall failed"; }
left=$(files "$first")
[ -z "$left" ] || fail "the uninstall left files behind: $left"
[ -e "$first/share/voren" ] && fail "the uninstall left share/voren"
files "$second" >"$tmp/second.after"
diff "$tmp/second.before" "$tmp/second.after" >&2 || fail "uninstalling one install removed files of another"

"$second/share/voren/uninstall" >/dev/null || fail "the second uninstall failed"
left=$(files "$second")
[ -z "$left" ] || fail "the second uninstall left files behind: $left"
echo "uninstall: ok"
