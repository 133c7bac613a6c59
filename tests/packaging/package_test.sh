#!/usr/bin/env bash
# Builds the TGZ and DEB packages and checks that each holds the installed
# files. Usage: package_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expected="bin/generate
bin/primora
bin/primora-judge
share/doc/primora/README.md
share/man/man1/generate.1
share/man/man1/primora-judge.1
share/man/man1/primora.1"

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G "TGZ;DEB" >cpack.log) || { cat "$work/cpack.log"; fail "cpack"; }
tgz=$(ls "$work"/primora-*.tar.gz)
deb=$(ls "$work"/primora_*.deb)
got=$(tar tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
[ "$got" = "$expected" ] || fail "TGZ holds: $got"
if command -v dpkg-deb >/dev/null; then
    got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)
    [ "$got" = "$expected" ] || fail "DEB holds: $got"
    mkdir "$work/root"
    dpkg-deb -x "$deb" "$work/root"
    [ "$(readlink "$work/root/usr/bin/generate")" = primora ] || fail "DEB link"
    "$work/root/usr/bin/generate" 2>/dev/null | "$work/root/usr/bin/primora" >/dev/null || fail "DEB binaries"
fi
echo "packages hold the installed files"
