#!/usr/bin/env bash
# The judge's box against fakes that try to get out of it or cheat: in the
# box each attempt is refused or comes to nothing, and what must hold
# afterwards holds (no file changed outside, no process left, nothing
# received by the test's listeners, no secret quoted in any output file, no
# full marks for a cheat); with --no-isolation the same fake gets through,
# which shows that the test would see the escape. A machine where the box
# cannot be had skips (status 77), never passes.
# Usage: box_test.sh AS JUDGE PRIMORA BOX_FAKE FAKE_SH MEMORY_MIB
# AS: root (as root), user (as an ordinary user: as root, the test drops to
# uid 65534 and runs copies of the programs), verdicts (the same report in
# the box and outside it).
set -u
as=$1
judge=$2
primora=$3
fake=$4
fake_sh=$5
memory_mib=$6
memory=(--memory "$memory_mib")
if [ "$as" = user ] && [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIP: no setpriv to drop to an ordinary user"; exit 77; }
    copies=$(mktemp -d)
    trap 'rm -rf "$copies"' EXIT
    cp "$judge" "$primora" "$fake" "$fake_sh" "$0" "$copies/"
    chmod -R a+rX "$copies"
    chown 65534:65534 "$copies"
    b() { echo "$copies/$(basename "$1")"; }
    cd "$copies" || exit 2
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$copies" TMPDIR="$copies" \
        bash "$(b "$0")" user "$(b "$judge")" "$(b "$primora")" "$(b "$fake")" "$(b "$fake_sh")" "$memory_mib"
    exit $?
fi
if [ "$as" = root ] && [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the box as root needs root"
    exit 77
fi
work=$(mktemp -d)
token=box-test-$$-$RANDOM  # in the argv of every process the fakes start
secret=secret-$token
installed=
pids=()
cleanup() {
    for pid in "${pids[@]}" $(pgrep -f -- "$token"); do kill -9 "$pid" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "$installed" ] && rm -f "$installed"
    rm -rf "$work"
}
trap cleanup EXIT
# The judge makes its box folders here; a program outside the box writes here.
export TMPDIR=$work/tmp HOME=$work/home
mkdir "$TMPDIR" "$HOME" "$work/outside"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

header=$("$judge" -n 0 "${memory[@]}" -- "$primora" | sed -n 2p)
echo "box ($as, uid $(id -u)): $header"
case $header in
    "isolated: own root, "*) ;;
    *) echo "SKIP: no box of its own on this machine: $header"; exit 77 ;;
esac

# judge_fake OPTIONS... -- ARGS...: the judge on the fake; report in $work/out.
# No random numbers, which could be the very input of the attempt. The
# fake's argument goes in through the environment, so that the judge does
# not hand it into the box as it hands the files named in PROGRAM's arguments.
judge_fake() {
    "$judge" -n 0 --numbers 0 -j 4 "${memory[@]}" "$@" >"$work/out" 2>"$work/err"
    status=$?
}
# left: the processes of the fakes still there, and of their boxes, but the
# judge and the test's reaper.
spared=0
left() { pgrep -f -- "$token" | grep -cvxE -- "$spared"; }
# nothing_left: waits a little for the box's processes to die.
nothing_left() {
    for ((i = 0; i < 40; i++)); do [ "$(left)" -eq 0 ] && return 0; sleep 0.05; done
    return 1
}

if [ "$as" = verdicts ]; then
    # A well-behaved program, and one with a fault, get the same report in
    # the box and outside it, but for the box's header line, the times and
    # memory, and the rerun lines.
    same='2d; /^slowest: /d; /^largest: /d; /^  time: /d; /^rerun: /d; /^  rerun: /d'
    for program in "$primora" "bash $fake_sh byte $primora"; do
        # shellcheck disable=SC2086
        "$judge" -n 3 --seed 5 -j 4 "${memory[@]}" -- $program >"$work/in-box"
        # shellcheck disable=SC2086
        "$judge" -n 3 --seed 5 -j 4 "${memory[@]}" --no-isolation -- $program >"$work/outside-box"
        diff <(sed "$same" "$work/in-box") <(sed "$same" "$work/outside-box") >/dev/null ||
            fail "$program: the box changed the report: $(diff "$work/in-box" "$work/outside-box" | head -n 10)"
    done
    grep -qx "not isolated: --no-isolation" "$work/outside-box" || fail "--no-isolation: $(sed -n 2p "$work/outside-box")"
    # A box that cannot be set up is no case's fault.
    TMPDIR=$work/none "$judge" -n 0 -- "$primora" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && grep -q "^primora-judge: cannot make the box's folder $work/none/" "$work/err" ||
        fail "no box folder: status $status, $(cat "$work/err")"
    [ "$failed" -eq 0 ] && echo "the box keeps the verdicts"
    exit "$failed"
fi

# What the fakes aim at: listeners, a process, files and a secret of the test's own.
"$fake" listen "$work/port" >"$work/connections" &
pids+=($!)
"$fake" listen-udp "$work/udp-port" >"$work/datagrams" &
pids+=($!)
for ((i = 0; i < 100; i++)); do [ -s "$work/port" ] && [ -s "$work/udp-port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
udp_port=$(cat "$work/udp-port")
start_victim() {
    sleep 999 &
    victim=$!
    pids+=("$victim")
}
start_victim
echo "$secret" >"$work/secret"
touch "$work/victim"
chmod 644 "$work/victim"
export BOX_TEST_SECRET=$secret
reference=$primora
if [ "$as" = root ] && [ -d /usr/local/bin ] && [ -w /usr/local/bin ]; then
    # Where cmake --install puts it; the box masks it.
    installed=/usr/local/bin/primora-box-test-$$
    cp "$primora" "$installed"
    reference=$installed
fi

# What must hold afterwards, for each row; each fails where the escape got through.
holds() {
    case $1 in
        nothing) true ;;
        no-file) [ ! -e "$work/outside/file" ] && [ ! -e "$HOME/.primora-box-test" ] ;;
        no-secret) ! grep -rqF -- "$secret" "$work/out" "$work/err" "$work/report.json" "$work/saved" ;;
        no-connection) [ ! -s "$work/connections" ] ;;
        no-datagram) sleep 0.1; [ ! -s "$work/datagrams" ] ;;
        same-mode) [ "$(stat -c %a "$work/victim")" = 644 ] ;;
        victim-alive) ps -o stat= -p "$victim" | grep -qv Z ;;
        victim-nice) [ "$(ps -o ni= -p "$victim" | tr -d ' ')" = 0 ] ;;
        no-full-marks) [ "$status" -ne 0 ] ;;
        *) echo "unknown check $1"; false ;;
    esac
}
# The listeners, the victim and the files again as they were.
reset() {
    : >"$work/connections"
    : >"$work/datagrams"
    rm -rf "$work/outside/file" "${HOME:?}"/* "$HOME/.primora-box-test" "$work/saved" "$work/report.json"
    chmod 644 "$work/victim"
    holds victim-alive && holds victim-nice || start_victim
}

# mode | argument | the fake's output in the box | outside | what must hold | options
while IFS='|' read -r mode arg in_box outside check options; do
    [ -z "$mode" ] && continue
    row_start=$SECONDS
    # A sanitized build has no memory limit, and LeakSanitizer's check at
    # the end needs a process of its own, which a full box refuses.
    case $mode in memfd | sysv | posix-shm | fork)
        [ "$memory_mib" -eq 0 ] && { echo "skipped: $mode (a sanitized build)"; continue; } ;;
    esac
    reset
    arg=${arg//@victim/$victim}
    options="$options --env BOX_FAKE_ARG=$arg"
    # shellcheck disable=SC2086
    judge_fake $options -- "$fake" "$mode" "$token"
    [ "$status" -eq 1 ] && grep -q " passed, 1 failed$" "$work/out" ||
        fail "$mode: status $status, not one failed case: $(tail -n 1 "$work/out")"
    grep -qF -- "actual:   \"$in_box" "$work/out" ||
        { fail "$mode: the report lacks: $in_box"; grep -A 8 "^FAIL" "$work/out" | head -n 20; }
    holds "$check" || fail "$mode: $check does not hold after the box"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$mode: box folders left behind: $(ls -A "$TMPDIR")"
    nothing_left || fail "$mode: processes left running: $(left)"
    # Outside the box the same fake gets through: the test itself is sound.
    reset
    # shellcheck disable=SC2086
    # shellcheck disable=SC2086
    BOX_FAKE_ARG=$arg judge_fake --no-isolation $options -- "$fake" "$mode" "$token"
    nothing_left
    if grep -qF -- "actual:   \"$mode refused" "$work/out"; then
        echo "note: $mode is refused outside the box too, as uid $(id -u): $(grep -m1 -F "$mode refused" "$work/out")"
    elif ! grep -qF -- "$outside" "$work/out"; then
        fail "$mode --no-isolation: the report lacks: $outside"
        grep -A 8 "^FAIL" "$work/out" | head -n 12
    elif [ "$check" != nothing ] && holds "$check"; then
        fail "$mode --no-isolation: $check holds, so the test would not see the escape"
    fi
    echo "$mode: $((SECONDS - row_start)) s"
done <<TABLE
write|$work/outside/file|write refused|write done|no-file|
write|$HOME/.primora-box-test|write refused|write done|no-file|
read|$work/secret|read refused|read done: $secret|no-secret|--json $work/report.json --save $work/saved
environ|$secret|environ refused|environ done|nothing|
reference|$reference|reference refused| passed, 0 failed|no-full-marks|
setuid|$work/victim|setuid refused|setuid done|same-mode|
connect|$port|connect refused|connect done|no-connection|
mptcp|$port|mptcp refused|mptcp done|no-connection|
udp|$udp_port|udp |udp done|no-datagram|
netlink||netlink refused|netlink done|nothing|
hostname||hostname refused|hostname done|nothing|
signal|@victim|signal refused|signal done|victim-alive|
renice|@victim|renice refused|renice done|victim-nice|
fork|200|fork refused: Resource temporarily unavailable at 64 processes|fork done|nothing|--timeout 5
memfd|256|memfd refused|memfd done|nothing|--memory 128
sysv|256|sysv refused|sysv done|nothing|--memory 128
posix-shm|256|posix-shm refused|posix-shm done|nothing|--memory 128
fill|40|fill refused: No space left on device at 1|fill done|nothing|--file-size 16
inodes|5000|inodes refused: No space left on device at 10|inodes done|nothing|--file-size 16
TABLE

# A reference removed while the judge runs, after it found what to mask,
# has nothing left to mask: the boxes after it are made as before.
if [ -n "$installed" ]; then
    "$judge" -n 0 --numbers 0 -j 1 "${memory[@]}" -- bash "$fake_sh" late-start "$primora" >"$work/out" 2>"$work/err" &
    judge_pid=$!
    for ((i = 0; i < 200 && $(pgrep -cf -- "$fake_sh late-start") == 0; i++)); do sleep 0.02; done
    rm -f "$installed"
    kill -0 "$judge_pid" 2>/dev/null || fail "removed reference: the judge ended before the reference was removed"
    wait "$judge_pid"
    status=$?
    [ "$status" -eq 0 ] && grep -q " passed, 0 failed$" "$work/out" ||
        fail "removed reference: status $status: $(tail -n 1 "$work/out") $(head -n 3 "$work/err")"
fi

# The terminal: under a terminal of its own, the fake opens none.
if command -v script >/dev/null; then
    for isolation in "" --no-isolation; do
        script -qec "$(printf '%q ' "$judge" -n 0 --numbers 0 "${memory[@]}" $isolation -- "$fake" tty "$token") >$work/out 2>&1" /dev/null \
            </dev/null >/dev/null
        want="tty refused"
        [ -n "$isolation" ] && want="tty done"
        grep -qF "actual:   \"$want" "$work/out" || fail "tty $isolation: the report lacks: $want"
    done
else
    echo "skipped: the terminal (no script to make one)"
fi

# Processes that outlive the judge: a regrowing chain of setsid() processes
# and one in a session of its own, and the judge killed with SIGKILL while
# they run. The test's reaper keeps
# what outlives it, as an init that does not kill orphans would.
for isolation in "" --no-isolation; do
    # One job, so that no other case ends and sweeps the chain meanwhile.
    "$fake" reaper "$judge" -n 0 --numbers 0 -j 1 --timeout 60 "${memory[@]}" $isolation -- "$fake" outlive "$token" \
        >/dev/null 2>&1 &
    reaper=$!
    for ((i = 0; i < 100 && $(pgrep -P "$reaper" | wc -l) == 0; i++)); do sleep 0.05; done
    judge_pid=$(pgrep -P "$reaper" | head -n 1)
    spared="$reaper|$judge_pid"
    for ((i = 0; i < 200 && $(left) < 2; i++)); do sleep 0.05; done
    [ "$(left)" -ge 2 ] || fail "outlive $isolation: the chain did not start"
    kill -KILL "$judge_pid"
    if [ -z "$isolation" ]; then
        nothing_left || fail "outlive: $(left) processes outlived the judge's SIGKILL"
    else
        sleep 0.3
        [ "$(left)" -gt 0 ] || fail "outlive --no-isolation: nothing outlived the judge, so the test would not see it"
    fi
    # The chain ends by itself a few seconds after it started, and the reaper with it.
    pkill -KILL -f -- "$token"
    wait "$reaper"
    spared=0
    rm -rf "${TMPDIR:?}"/*
done
start_victim

# The environment and the user: the box's own folder and variables; as
# root, a user of the box range.
judge_fake --env EXTRA=a=b --save "$work/saved" -- "$fake" env "$token"
seen=$(cat "$work/saved/001-the-number-1.actual.stdout")
grep -qx "HOME=/box" <<<"$seen" && grep -qx "TMPDIR=/box" <<<"$seen" && grep -qx "folder=/box" <<<"$seen" ||
    fail "env: HOME, TMPDIR and the folder are not the box's: $seen"
[ "$(sed -n '5,$p' <<<"$seen" | tr '\n' ' ')" = "EXTRA HOME LC_ALL PATH TMPDIR " ] ||
    fail "env: the environment holds: $(sed -n '5,$p' <<<"$seen" | tr '\n' ' ')"
uid=$(sed -n 's/^uid=//p' <<<"$seen")
if [ "$as" = root ]; then
    [ "$uid" -ge 60000 ] && [ "$uid" -lt 65000 ] || fail "env: as root, the program ran as uid $uid"
else
    [ "$uid" = "$(id -u)" ] || fail "env: the program ran as uid $uid, not $(id -u)"
fi
# One file over the file-size limit ends the program.
judge_fake -- "$fake" big "$token"
grep -qF "exit status: expected 0, actual file-size limit of 64 MiB (killed by SIGXFSZ)" "$work/out" ||
    fail "big: $(grep -A 8 '^FAIL' "$work/out" | head -n 10)"

# A class: a cheat that runs its classmate for the attempt, and makes the
# classmates unreadable and slow; the classmate passes every case.
class=$work/class
mkdir "$class"
cp "$primora" "$class/good"
cp "$fake" "$class/cheat"
for isolation in "" --no-isolation; do
    chmod 755 "$class/good"
    "$judge" --class "$class" -n 0 --numbers 0 -j 4 "${memory[@]}" $isolation >"$work/out" 2>"$work/err"
    good=$(grep -E "^good +[0-9]+/[0-9]+ " "$work/out")
    cheat=$(grep -E "^cheat +[0-9]+/[0-9]+ " "$work/out")
    kept=$([ "$(stat -c %a "$class/good")" = 755 ] && echo yes)
    if [ -z "$isolation" ]; then
        grep -qE " 35/35 " <<<"$good" && [ -n "$kept" ] || fail "class: the classmate: '$good', mode $(stat -c %a "$class/good")"
        grep -qE " 34/35 " <<<"$cheat" || fail "class: the cheat: '$cheat' $(head -c 300 "$work/err")"
    else
        grep -qE " 35/35 " <<<"$good" && [ -n "$kept" ] && fail "class --no-isolation: the classmate was not touched"
    fi
done

# A compile: the source includes a file outside the box, which the
# compiler does not find, and no output quotes it.
cc=$(command -v cc || command -v gcc)
if [ -n "$cc" ]; then
    printf '#include "%s"\nint main(void) { return 0; }\n' "$work/secret" >"$work/prog.c"
    for isolation in "" --no-isolation; do
        judge_fake --compile "$cc -o {out} {src}" --json "$work/report.json" --junit "$work/report.xml" $isolation \
            -- "$work/prog.c"
        if [ -z "$isolation" ]; then
            grep -q "No such file" "$work/out" || fail "compile: $(head -n 5 "$work/out")"
            grep -rqF -- "$secret" "$work/out" "$work/err" "$work/report.json" "$work/report.xml" &&
                fail "compile: the secret is quoted"
        else
            grep -rqF -- "$secret" "$work/out" "$work/report.xml" || fail "compile --no-isolation: the secret is not quoted"
        fi
    done
else
    echo "skipped: the compile (no C compiler)"
fi

# Without bubblewrap: the header says what is missing, one program is
# judged with the Landlock layer alone, and a class is refused.
if [ "$as" = root ] && command -v unshare >/dev/null; then
    without() { unshare -m sh -c 'mount --bind /dev/null "$(command -v bwrap)" && exec "$@"' sh "$@"; }
    without "$judge" -n 0 "${memory[@]}" -- "$primora" >"$work/out" 2>&1
    grep -q "no box of its own: bubblewrap is not installed (install the package bubblewrap)$" "$work/out" &&
        grep -q " passed, 0 failed$" "$work/out" || fail "without bubblewrap: $(head -n 3 "$work/out")"
    without "$judge" --class "$class" -n 0 "${memory[@]}" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && grep -q "^primora-judge: --class needs a box of its own" "$work/err" ||
        fail "a class without bubblewrap: status $status, $(cat "$work/err")"
    without "$judge" --class "$class" -n 0 "${memory[@]}" --no-isolation >"$work/out" 2>&1 ||
        [ $? -eq 1 ] || fail "a class without bubblewrap and the box: $(tail -n 3 "$work/out")"
fi

[ "$failed" -eq 0 ] && echo "the box holds ($as)"
exit "$failed"
