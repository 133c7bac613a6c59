#!/usr/bin/env bash
# Golden command-line cases: each gives the exact bytes expected on standard
# output and standard error, and the exit status. Usage: run.sh BINARY CASES...
# The binary is started as ./primora (and ./generate) from a scratch folder.
set -u
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$binary" "$work/primora"
ln -s "$binary" "$work/generate"
passed=0
failed=0

# run_case STDIN COMMAND...: runs the command in the scratch folder with the
# given input, leaving out and err there, and returns its status.
# STDOUT_TO=/dev/full or STDOUT_TO=closed sends standard output there instead;
# the expected standard output is then ignored.
run_case() {
    printf '%s' "$1" >"$work/in"
    shift
    : >"$work/out"
    (
        cd "$work" || exit 99
        case "${STDOUT_TO:-}" in
            "") "$@" <in >out 2>err ;;
            closed) "$@" <in >&- 2>err ;;
            *) "$@" <in >"$STDOUT_TO" 2>err ;;
        esac
    )
}

# tally NAME WHY: counts the case as passed when WHY is empty.
tally() {
    if [ -z "$2" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $1: ${2#; }"
    fi
}

# check NAME STATUS STDIN STDOUT STDERR COMMAND...
check() {
    local name=$1 status=$2 input=$3 out=$4 err=$5
    shift 5
    printf '%s' "$out" >"$work/out.expected"
    printf '%s' "$err" >"$work/err.expected"
    run_case "$input" "$@"
    local got=$? why=""
    [ "$got" -eq "$status" ] || why="status $got, expected $status"
    if [ -z "${STDOUT_TO:-}" ] && ! cmp -s "$work/out" "$work/out.expected"; then
        why="$why; stdout differs"
        diff <(od -c "$work/out.expected") <(od -c "$work/out") | head -20
    fi
    if ! cmp -s "$work/err" "$work/err.expected"; then
        why="$why; stderr differs"
        diff <(od -c "$work/err.expected") <(od -c "$work/err") | head -20
    fi
    tally "$name" "$why"
}

# check_like NAME STATUS STDIN STDOUT_ERE STDERR_ERE COMMAND...
# For output that is random: each stream must match its whole pattern.
check_like() {
    local name=$1 status=$2 input=$3 out=$4 err=$5
    shift 5
    run_case "$input" "$@"
    local got=$? text why=""
    [ "$got" -eq "$status" ] || why="status $got, expected $status"
    IFS= read -rd '' text <"$work/out"
    if [ -z "${STDOUT_TO:-}" ] && ! [[ $text =~ ^$out$ ]]; then
        why="$why; stdout does not match"
        printf '%s' "$text" | head -c 2000
    fi
    IFS= read -rd '' text <"$work/err"
    if ! [[ $text =~ ^$err$ ]]; then
        why="$why; stderr does not match"
        printf '%s' "$text" | head -c 2000
    fi
    tally "$name" "$why"
}

for cases in "$@"; do
    # shellcheck source=/dev/null
    . "$cases"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
