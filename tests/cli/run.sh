#!/usr/bin/env bash
# Golden command-line cases: each gives the exact bytes expected on standard
# output and standard error, and the exit status.
#
# Usage: run.sh [--only GLOB] [--runner "CMD ARGS"] BINARY [CASES...]
#   --only GLOB   run only the cases whose name matches the shell pattern
#   --runner CMD  start the binary through CMD, an emulator such as
#                 qemu-aarch64 that takes "-0 NAME" for the program name
#   CASES         case files; by default every *_cases.sh beside this script
# The binary is started as ./primora (and ./generate) from a scratch folder;
# cases that need another program name use ./start_as NAME [ARGS...].
set -u
here=$(cd "$(dirname "$0")" && pwd)
only='*'
runner=()
while [ $# -gt 0 ]; do
    case "$1" in
        --only) only=$2; shift 2 ;;
        --runner) read -ra runner <<<"$2"; shift 2 ;;
        --) shift; break ;;
        -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ $# -lt 1 ]; then
    echo "usage: run.sh [--only GLOB] [--runner CMD] BINARY [CASES...]" >&2
    exit 2
fi
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
[ $# -gt 0 ] || set -- "$here"/*_cases.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The two names the cases start, and start_as for any other name. Without a
# runner they are links to the binary; with one, scripts that hand the name
# as started to the runner.
if [ ${#runner[@]} -eq 0 ]; then
    ln -s "$binary" "$work/primora"
    ln -s "$binary" "$work/generate"
    printf '#!/usr/bin/env bash\nname=$1; shift; exec -a "$name" %q "$@"\n' "$binary" >"$work/start_as"
else
    for name in primora generate; do
        printf '#!/usr/bin/env bash\nexec %s -0 "$0" %q "$@"\n' "$(printf '%q ' "${runner[@]}")" "$binary" \
            >"$work/$name"
    done
    printf '#!/usr/bin/env bash\nname=$1; shift; exec %s -0 "$name" %q "$@"\n' \
        "$(printf '%q ' "${runner[@]}")" "$binary" >"$work/start_as"
    chmod +x "$work/primora" "$work/generate"
fi
chmod +x "$work/start_as"
passed=0
failed=0

# selected NAME: whether the case is to run.
selected() {
    # shellcheck disable=SC2053
    [[ $1 == $only ]]
}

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

# show_diff STREAM EXPECTED ACTUAL: a unified diff with the line ends shown
# ($ ends a line, ^M is a carriage return; a last line without $ has no
# newline).
show_diff() {
    diff -u --label "expected $1" --label "actual $1" <(cat -A "$2") <(cat -A "$3") | head -n 40
}

# check NAME STATUS STDIN STDOUT STDERR COMMAND...
check() {
    selected "$1" || return 0
    local name=$1 status=$2 input=$3 out=$4 err=$5
    shift 5
    printf '%s' "$out" >"$work/out.expected"
    printf '%s' "$err" >"$work/err.expected"
    run_case "$input" "$@"
    local got=$? why=""
    [ "$got" -eq "$status" ] || why="status $got, expected $status"
    if [ -z "${STDOUT_TO:-}" ] && ! cmp -s "$work/out" "$work/out.expected"; then
        why="$why; stdout differs"
        show_diff stdout "$work/out.expected" "$work/out"
    fi
    if ! cmp -s "$work/err" "$work/err.expected"; then
        why="$why; stderr differs"
        show_diff stderr "$work/err.expected" "$work/err"
    fi
    tally "$name" "$why"
}

# show_mismatch STREAM PATTERN ACTUAL: the pattern and the start of the
# stream, line ends shown.
show_mismatch() {
    echo "--- pattern for $1"
    printf '%s' "$2" | cat -A | head -n 10
    echo
    echo "+++ actual $1"
    head -c 2000 "$3" | cat -A | head -n 20
}

# check_like NAME STATUS STDIN STDOUT_ERE STDERR_ERE COMMAND...
# For output that is random: each stream must match its whole pattern.
check_like() {
    selected "$1" || return 0
    local name=$1 status=$2 input=$3 out=$4 err=$5
    shift 5
    run_case "$input" "$@"
    local got=$? text why=""
    [ "$got" -eq "$status" ] || why="status $got, expected $status"
    IFS= read -rd '' text <"$work/out"
    if [ -z "${STDOUT_TO:-}" ] && ! [[ $text =~ ^$out$ ]]; then
        why="$why; stdout does not match"
        show_mismatch stdout "$out" "$work/out"
    fi
    IFS= read -rd '' text <"$work/err"
    if ! [[ $text =~ ^$err$ ]]; then
        why="$why; stderr does not match"
        show_mismatch stderr "$err" "$work/err"
    fi
    tally "$name" "$why"
}

for patterns in "$here"/*_patterns.sh; do
    # shellcheck source=/dev/null
    . "$patterns"
done
for cases in "$@"; do
    # shellcheck source=/dev/null
    . "$cases"
done
echo "$passed passed, $failed failed"
if [ $((passed + failed)) -eq 0 ]; then
    echo "no case matches $only"
    exit 1
fi
[ "$failed" -eq 0 ]
