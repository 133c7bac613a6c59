#!/usr/bin/env bash
# Whole-process timings of primora, each workload beside GNU coreutils factor
# on the same numbers, as the ratio factor / primora from interleaved rounds.
# Usage: bench/whole_process.sh [BUILD_DIR]   (default: build-bench, made by
#        "cmake --workflow --preset bench"; ROUNDS=9 by default)
# The inputs come from BUILD_DIR/bench/primora_workloads, which draws them
# from fixed seeds, so every run times the same numbers. Medians under 5 ms
# are marked as noise: there, process start-up is most of what is measured.
# SMOKE=1 runs each timed command once instead, without hyperfine, and fails
# when one fails: a check that the commands still work, not a timing.
# PIN=CPU runs every timed command on that one processor (taskset -c CPU).
# BASELINE=PROGRAM times PROGRAM (another build of primora, such as main's)
# beside this one instead of factor, on the same workloads, rough100
# included; the ratio is then BASELINE / primora.
set -euo pipefail

build=${1:-build-bench}
rounds=${ROUNDS:-9}
binary=$build/primora
workloads=$build/bench/primora_workloads

missing=()
[ -n "${SMOKE:-}" ] || command -v hyperfine >/dev/null || missing+=("hyperfine (Debian: apt-get install hyperfine)")
factor --version 2>/dev/null | grep -q coreutils || missing+=("GNU factor (Debian: coreutils)")
command -v awk >/dev/null || missing+=("awk")
[ -z "${PIN:-}" ] || command -v taskset >/dev/null || missing+=("taskset (Debian: util-linux)")
[ -z "${BASELINE:-}" ] || [ -x "${BASELINE}" ] || missing+=("${BASELINE} (BASELINE)")
[ -x "$binary" ] || missing+=("$binary (cmake --workflow --preset bench)")
[ -x "$workloads" ] || missing+=("$workloads (cmake --workflow --preset bench)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "whole_process.sh needs:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi

binary=$(realpath "$binary")
run=""
[ -z "${PIN:-}" ] || run="taskset -c $PIN "
if [ -n "${BASELINE:-}" ]; then
    other=$(realpath "$BASELINE")
    other_name="baseline"
else
    other=factor
    other_name="factor"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$workloads" "$work"
log=$work/hyperfine.log

# Median in ms of the CSV row for command number $2 (1 or 2) of file $1.
median_ms() { awk -F, -v row="$(($2 + 1))" 'NR == row { printf "%.3f", $4 * 1000 }' "$1"; }
# Median of the numbers given, one per line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Each command once, as the smoke run does; fails when one fails.
once() { for command in "$@"; do bash -c "$command" >/dev/null 2>&1 || { echo "failed: $command" >&2; return 1; }; done; }
noise() { awk -v a="$1" 'BEGIN { if (a < 5) printf "  (noise: under 5 ms)" }'; }

workload_names="generated short small smooth96"
[ -z "${BASELINE:-}" ] || workload_names="$workload_names rough100"
printf '%-52s %10s %10s %8s\n' "workload" "primora" "$other_name" "ratio"
for name in $workload_names; do
    # factor reads the same numbers without the zero line; another primora
    # reads the same file as this one.
    theirs_input=$work/$name.factor.txt
    [ -z "${BASELINE:-}" ] || theirs_input=$work/$name.txt
    case $name in
        generated) label="9,440 numbers made like generated instances" ;;
        short) label="100,000 random numbers of 1 to 12 digits" ;;
        small) label="100,000 random numbers below 10,000" ;;
        smooth96) label="200 products of 16 primes near 10^6 (96 digits)" ;;
        rough100) label="five 100-digit numbers without a factor below 10^6" ;;
    esac
    if [ -n "${SMOKE:-}" ]; then
        once "$run$binary < $work/$name.txt > /dev/null" "$run$other < $theirs_input > /dev/null"
        continue
    fi
    : >"$work/ours" && : >"$work/theirs" && : >"$work/ratios"
    for _ in $(seq "$rounds"); do
        hyperfine -w 1 -r 3 --style basic --export-csv "$work/round.csv" \
            "$run$binary < $work/$name.txt > /dev/null" "$run$other < $theirs_input > /dev/null" >>"$log" 2>&1
        ours=$(median_ms "$work/round.csv" 1)
        theirs=$(median_ms "$work/round.csv" 2)
        echo "$ours" >>"$work/ours"
        echo "$theirs" >>"$work/theirs"
        awk -v a="$ours" -v b="$theirs" 'BEGIN { print b / a }' >>"$work/ratios"
    done
    ours=$(median <"$work/ours")
    printf '%-52s %7.2f ms %7.2f ms %8.2f%s\n' "$label" "$ours" "$(median <"$work/theirs")" \
        "$(median <"$work/ratios")" "$(noise "$ours")"
done

echo
printf '%-52s %10s\n' "primora alone" "median"
single() {
    if [ -n "${SMOKE:-}" ]; then once "${@: -1}"; return; fi
    hyperfine "$@" --style basic --export-csv "$work/single.csv" >>"$log" 2>&1
    local ms
    ms=$(median_ms "$work/single.csv" 1)
    printf '%-52s %7.2f ms%s\n' "$label" "$ms" "$(noise "$ms")"
}
label="primora -h (start-up)" single -N -w 30 -r 300 "$run$binary -h"
label="five 100-digit numbers without a factor below 10^6" single -w 30 -r 300 "$run$binary < $work/rough100.txt"
label="primora -generate (random: 100 runs)" single -w 5 -r 100 "$run$binary -generate > /dev/null 2>&1"

if [ -n "${SMOKE:-}" ]; then
    echo "SMOKE=1: every command ran once, none was timed"
elif grep -q "Warning" "$log"; then
    echo
    echo "hyperfine's warnings:"
    grep "Warning" "$log" | sed -E 's/^ */  /; s/ \([0-9.]+ [mu]?s\)//' | sort -u
fi
