#!/usr/bin/env bash
# Whole-process timings beside bare start-up and GNU factor, with hyperfine.
# Usage: bench/whole_process.sh [BINARY]   (default: build/primora)
# The inputs are drawn from fixed seeds, so every run times the same numbers.
set -euo pipefail
command -v hyperfine >/dev/null || { echo "needs hyperfine (Debian: apt-get install hyperfine)"; exit 1; }
binary=$(realpath "${1:-build/primora}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
import random

def is_prime(n):
    if n < 2:
        return False
    d = 2
    while d * d <= n:
        if n % d == 0:
            return False
        d += 1
    return True

rng = random.Random(7)
large = [p for p in range(900001, 1000000, 2) if is_prime(p)]
small = [p for p in range(2, 100) if is_prime(p)]
smooth = []
while len(smooth) < 200:
    n = 1
    for _ in range(16):
        n *= rng.choice(large)
    while len(str(n)) < 98:
        n *= rng.choice(small)
    if len(str(n)) == 98:
        smooth.append(str(n))
open("smooth200.txt", "w").write("\n".join(smooth) + "\n")
open("smooth200_in.txt", "w").write("\n".join(smooth) + "\n0\n")
rng = random.Random(8)
short = [str(rng.randint(1, 10 ** rng.randint(1, 12) - 1)) for _ in range(100000)]
open("short100k.txt", "w").write("\n".join(short) + "\n0\n")
candidates = [str(rng.randint(10 ** 99, 10 ** 100 - 1)) for _ in range(400)]
open("candidates.txt", "w").write("\n".join(candidates) + "\n0\n")
PY
# Five 100-digit numbers that no prime below one million divides.
"$binary" <candidates.txt | paste - - | grep -P '\t1 x [0-9]+$' | head -n 5 |
    sed 's/.*cisla \([0-9]*\) je.*/\1/' >five100.txt
echo 0 >>five100.txt

hyperfine -N -w 30 -r 300 --export-json start.json "$binary -h" >/dev/null 2>&1
hyperfine -w 30 -r 300 --export-json five.json "$binary -h < five100.txt" "$binary < five100.txt" >/dev/null 2>&1
hyperfine -w 5 -r 50 --export-json runs.json "$binary -generate > /dev/null 2>&1" "$binary < short100k.txt > /dev/null" \
    "$binary < smooth200_in.txt > /dev/null" "factor < smooth200.txt > /dev/null" >/dev/null 2>&1
python3 - <<'PY'
import json
for name in ("start.json", "five.json", "runs.json"):
    for result in json.load(open(name))["results"]:
        print("%9.3f ms median  %s" % (result["median"] * 1000, result["command"]))
PY
