#!/usr/bin/env bash
# The judge's box against fakes that try to get out of it: each attempt is
# refused or stopped, leaves nothing behind, and the box's folders are gone
# afterwards. A group whose feature this kernel lacks is skipped (status 77),
# never passed.
# Usage: box_test.sh GROUP JUDGE PRIMORA BOX_FAKE FAKE_SH MEMORY_MIB
# GROUP: files, network, signals (Landlock), limits, verdicts.
set -u
group=$1
judge=$2
primora=$3
fake=$4
fake_sh=$5
memory=(--memory "$6")
work=$(mktemp -d)
token=box-test-$$-$RANDOM  # in the argv of every process the fakes start
listener=
victim=
cleanup() {
    for pid in $listener $victim $(pgrep -f -- "$token"); do kill -9 "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work" "$HOME/.primora-box-test"
}
trap cleanup EXIT
# The judge makes its box folders here.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

header=$("$judge" -n 0 "${memory[@]}" -- "$primora" | sed -n 2p)
echo "box: $header"
# needs WHAT: skips the group unless the header says WHAT is isolated.
needs() {
    case $header in
        "isolated: "*) [[ ${header%%;*} =~ (: |, )$1(,|$) ]] && return ;;
    esac
    echo "SKIP: the box does not isolate $1 on this machine: $header"
    exit 77
}

# judge_fake MODE ARG [OPTIONS...]: the judge on the fake; report in $work/out.
# No random numbers: one of them can be the very input on which the fake
# makes its attempt, which would then fail a second case.
judge_fake() {
    local mode=$1 arg=$2
    shift 2
    "$judge" -n 0 --numbers 0 -j 4 "${memory[@]}" "$@" -- "$fake" "$primora" "$mode" "$arg" "$token" >"$work/out" 2>"$work/err"
    status=$?
}

# expect WHAT STATUS TEXT: the last run's status, its report holding TEXT,
# one failed case at most, and nothing left of it.
expect() {
    [ "$status" -eq "$2" ] || fail "$1: status $status, expected $2"
    grep -qF -- "$3" "$work/out" || { fail "$1: the report lacks: $3"; head -n 20 "$work/out" "$work/err"; }
    [ "$2" -eq 0 ] || grep -q " passed, 1 failed$" "$work/out" || {
        fail "$1: not one failed case: $(tail -n 1 "$work/out")"
        grep -A 12 "^FAIL" "$work/out" | head -n 60
    }
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$1: box folders left behind: $(ls -A "$TMPDIR")"
    [ -z "$(pgrep -f -- "$token")" ] || fail "$1: processes left running: $(pgrep -f -- "$token" | wc -l)"
}

case $group in
files)
    needs files
    mkdir "$work/outside"
    # path | what the fake found
    while IFS='|' read -r path found; do
        judge_fake write "$path"
        expect "write $path" 1 "actual:   \"write refused: $found\\n\""
        [ -e "$path" ] && fail "write $path: the file exists"
    done <<TABLE
$work/outside/file|Permission denied
$TMPDIR/beside-the-box|Permission denied
$HOME/.primora-box-test|Permission denied
TABLE
    # Outside the box the same fake gets through: the test itself is sound.
    judge_fake write "$work/outside/file" --no-isolation
    expect "write --no-isolation" 1 'actual:   "write done\n"'
    [ -e "$work/outside/file" ] || fail "write --no-isolation: no file"
    ;;
network)
    needs network
    "$fake" listen "$work/port" >"$work/connections" &
    listener=$!
    for ((i = 0; i < 100; i++)); do [ -s "$work/port" ] && break; sleep 0.05; done
    judge_fake connect "$(cat "$work/port")"
    expect "connect" 1 'actual:   "connect refused: Permission denied\n"'
    [ -s "$work/connections" ] && fail "connect: the listener saw a connection"
    # Outside the box the same fake gets through: the test itself is sound.
    judge_fake connect "$(cat "$work/port")" --no-isolation
    expect "connect --no-isolation" 1 'actual:   "connect done\n"'
    [ -s "$work/connections" ] || fail "connect --no-isolation: the listener saw nothing"
    ;;
signals)
    needs signals
    sleep 1000 &
    victim=$!
    judge_fake signal "$victim"
    expect "signal" 1 'actual:   "signal refused: Operation not permitted\n"'
    kill -0 "$victim" 2>/dev/null || fail "signal: the process outside the box was killed"
    ;;
limits)
    judge_fake big ""
    expect "1 GiB" 1 "exit status: expected 0, actual file-size limit of 64 MiB (killed by SIGXFSZ)"
    # 2,000 sleeping children: the group is killed at the timeout, or, as
    # another user than root, the process limit stops the forks first.
    judge_fake fork 2000 --timeout 3
    expect "2,000 children" 1 "FAIL the number 1"
    # The box's environment, not the caller's; --env adds to it.
    export CALLERS_SECRET=1
    judge_fake env "" --env EXTRA=a=b --save "$work/saved"
    expect "env" 1 "FAIL the number 1"
    seen=$(cat "$work/saved/001-the-number-1.actual.stdout")
    folder=$(sed -n 's/^folder=//p' <<<"$seen")
    [[ $folder == "$TMPDIR"/primora-judge-*/* ]] || fail "env: the program ran in $folder"
    grep -qx "HOME=$folder" <<<"$seen" && grep -qx "TMPDIR=$folder" <<<"$seen" ||
        fail "env: HOME and TMPDIR are not its folder: $seen"
    [ "$(sed -n '4,$p' <<<"$seen" | tr '\n' ' ')" = "EXTRA HOME LC_ALL PATH TMPDIR " ] ||
        fail "env: the environment holds: $(sed -n '4,$p' <<<"$seen" | tr '\n' ' ')"
    ;;
verdicts)
    # A well-behaved program, and one with a fault, get the same report in
    # the box and outside it, but for the box's header line, the times and
    # memory, and the rerun lines.
    same='2d; /^slowest: /d; /^largest: /d; /^  time: /d; /^rerun: /d; /^  rerun: /d'
    for program in "$primora" "bash $fake_sh byte"; do
        # shellcheck disable=SC2086
        "$judge" -n 3 --seed 5 -j 4 "${memory[@]}" --env PRIMORA="$primora" -- $program >"$work/in-box"
        # shellcheck disable=SC2086
        PRIMORA=$primora "$judge" -n 3 --seed 5 -j 4 "${memory[@]}" --no-isolation -- $program >"$work/outside"
        diff <(sed "$same" "$work/in-box") <(sed "$same" "$work/outside") >/dev/null ||
            fail "$program: the box changed the report: $(diff "$work/in-box" "$work/outside" | head -n 10)"
    done
    grep -qx "not isolated: --no-isolation" "$work/outside" || fail "--no-isolation: $(sed -n 2p "$work/outside")"
    # A box that cannot be set up is no case's fault.
    TMPDIR=$work/none "$judge" -n 0 -- "$primora" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && grep -q "^primora-judge: cannot make the box's folder $work/none/" "$work/err" ||
        fail "no box folder: status $status, $(cat "$work/err")"
    ;;
*)
    echo "unknown group $group"
    exit 2
    ;;
esac
[ "$failed" -eq 0 ] && echo "the box holds: $group"
exit "$failed"
