#!/usr/bin/env bash
# Builds the TGZ and DEB packages and checks that each holds the installed
# files, and the DEB an Installed-Size that counts each file once.
# Usage: package_test.sh BUILD_DIR MAN_DIR
set -eu
build=$1
man=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expected=$({
    printf '%s\n' bin/generate bin/primora bin/primora-judge share/doc/primora/LICENSE share/doc/primora/README.md
    for page in "$man"/*.1; do echo "share/man/man1/${page##*/}"; done
} | sort)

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
    # Whole KiB per regular file, at most one more per other entry.
    size=$(dpkg-deb -f "$deb" Installed-Size)
    files=$(find "$work/root" -type f -printf '%s\n' | awk '{k += int(($1 + 1023) / 1024)} END {print k}')
    others=$(find "$work/root" -mindepth 1 ! -type f | wc -l)
    [ "$size" -ge "$files" ] && [ "$size" -le $((files + others)) ] ||
        fail "DEB Installed-Size $size KiB, the files take $files KiB"
fi
echo "packages hold the installed files"
