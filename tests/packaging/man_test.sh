#!/usr/bin/env bash
# The manual page renders without a single groff warning and covers every
# exit status. Usage: man_test.sh MAN_DIR
set -eu
page=$1/primora.1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff warns:"; echo "$warnings"; exit 1; }
text=$(groff -man -Tutf8 "$page" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
for needle in "Error: Chybny vstup!" "ERROR: Cannot allocate malloc() memory!" "primora: write error:" \
    "Prvociselny rozklad cisla 360 je:" "Generate a random instance for HW2b" "2 x 1 x 1000003"; do
    grep -qF -- "$needle" <<<"$text" || { echo "FAIL: the page lacks: $needle"; exit 1; }
done
for status in 0 1 100 255; do
    grep -qE "^ {7}$status +[A-Z]" <<<"$text" || { echo "FAIL: exit status $status not described"; exit 1; }
done
echo "manual page is clean"
