#!/usr/bin/env bash
# The Linux release binary is static: no program interpreter and no shared
# library it needs. Usage: static_test.sh BINARY
set -eu
headers=$(readelf -l -d "$1")
if grep -q "Requesting program interpreter" <<<"$headers"; then echo "FAIL: $1 has a program interpreter"; exit 1; fi
if grep -q "(NEEDED)" <<<"$headers"; then echo "FAIL: $1 needs shared libraries"; exit 1; fi
echo "$1 is static"
