#!/usr/bin/env bash
# Every manual page renders without a single groff warning, and with man -l
# where man is installed; primora.1 covers the messages, the cases users ask
# about and every exit status; the pages name each other. Usage: man_test.sh MAN_DIR
set -eu
fail() { echo "FAIL: $*"; exit 1; }
for page in "$1"/*.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns on ${page##*/}:"$'\n'"$warnings"
    if command -v man >/dev/null; then
        errors=$(LC_ALL=C man -l "$page" 2>&1 >/dev/null) && [ -z "$errors" ] || fail "man -l ${page##*/}: $errors"
    fi
done
text=$(groff -man -Tutf8 "$1/primora.1" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
for needle in "Error: Chybny vstup!" "ERROR: Cannot allocate malloc() memory!" "primora: write error:" \
    "Prvociselny rozklad cisla 360 je:" "Generate a random instance for HW2b" "2 x 1 x 1000003" "1 x 01" \
    "cannot be read" "tr -d" "2>&1" "factor(1)"; do
    grep -qF -- "$needle" <<<"$text" || fail "primora.1 lacks: $needle"
done
# Each page's SEE ALSO names the other two.
for page in primora generate primora-judge; do
    see_also=$(groff -man -Tutf8 "$1/$page.1" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' |
        sed -n '/^SEE ALSO/,/^[A-Z]/p')
    for other in primora generate primora-judge; do
        [ "$other" = "$page" ] || grep -qF "$other(1)" <<<"$see_also" || fail "$page.1's SEE ALSO lacks $other(1)"
    done
done
for status in 0 1 100 255; do
    grep -qE "^ {7}$status +[A-Z]" <<<"$text" || fail "exit status $status not described"
done
echo "manual pages are clean"
