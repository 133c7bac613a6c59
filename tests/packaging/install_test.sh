#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, with and without DESTDIR,
# and runs both installed names from there. Usage: install_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

check_tree() {
    local root=$1
    [ -x "$root/bin/primora" ] || fail "no $root/bin/primora"
    [ "$(readlink "$root/bin/generate")" = primora ] || fail "generate is not a relative link to primora"
    [ -f "$root/share/man/man1/primora.1" ] || fail "no primora.1"
    [ "$(cat "$root/share/man/man1/generate.1")" = ".so man1/primora.1" ] || fail "generate.1 does not point to primora.1"
    [ -f "$root/share/doc/primora/README.md" ] || fail "no README"
    [ -f "$root/share/man/man1/primora-judge.1" ] || fail "no primora-judge.1"
    "$root/bin/primora-judge" -n 3 --memory 0 "$root/bin/primora" >"$work/judged" || fail "the judge failed the installed primora"
    "$root/bin/primora" -h 2>"$work/help" || fail "primora -h failed"
    grep -qx "$root/bin/primora \[-generate\] \[-h\]" "$work/help" || fail "usage line"
    "$root/bin/generate" 2>/dev/null >"$work/instance" || fail "generate failed"
    [ "$(tail -n 1 "$work/instance")" = 0 ] || fail "instance does not end with 0"
    "$root/bin/primora" <"$work/instance" >"$work/report" || fail "the instance was not solved"
    [ "$(wc -l <"$work/report")" -eq $((2 * ($(wc -l <"$work/instance") - 1))) ] || fail "report lines"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix"
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/primora >/dev/null
check_tree "$work/stage/opt/primora"
echo "installed trees are complete"
