#!/usr/bin/env bash
# The judge against fake solutions: each mis-behaviour is caught with its
# message and exit status 1, the good program passes, no process outlives the
# judge, the same seed gives the same cases, the rerun line repeats the run,
# and bad arguments stop it with status 2 before any case runs.
# Usage: judge_test.sh JUDGE PRIMORA ALLOC_FAKE LEAK_FAKE MEMORY_MIB
set -u
judge=$1
export PRIMORA=$2
alloc_fake=$3
leak_fake=$4
memory=$5
fakes=$(dirname "$0")/fake.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The judge makes its box folders here, and must leave none.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
# The fakes run in the judge's box, with its environment and these variables.
token=$$$RANDOM
box_env=(--env PRIMORA="$PRIMORA" --env FAKE_TOKEN="$token")
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Kills what the fakes left running, and says so.
no_fake_left() {
    for pid in $(pgrep -f "sleep 1000.$token"); do
        fail "$1: process $pid outlived the judge"
        kill -9 "$pid"
    done
}

# An input too large for a pipe, which the unread fake never reads.
for ((i = 0; i < 40000; i++)); do echo 123456789; done >"$work/big"
echo 0 >>"$work/big"
# What an earlier run saved, which --save removes, and a file of the user's, which it keeps.
mkdir "$work/saved"
touch "$work/saved/099-old-case.actual.stdout" "$work/saved/notes.txt"

# mode | status | text the report must hold | further options
while IFS='|' read -r mode status text options; do
    program=(bash "$fakes" "$mode")
    limit=(--memory "$memory" "${box_env[@]}")
    case $mode in
        alloc) program=("$alloc_fake") limit=() ;;
        leak)
            # A sanitized reference cannot start under the memory limit that catches the leak.
            [ "$memory" -eq 0 ] && { echo "skipped: the leak fake (no memory limit in this build)"; continue; }
            program=("$leak_fake") limit=("${box_env[@]}") ;;
    esac
    # shellcheck disable=SC2086
    "$judge" -n 2 --seed 7 -j 8 "${limit[@]}" $options -- "${program[@]}" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" -eq "$status" ] || fail "$mode: status $got, expected $status"
    grep -qF -- "$text" "$work/out" || { fail "$mode: the report lacks: $text"; head -n 30 "$work/out" "$work/err"; }
    [ -s "$work/err" ] && fail "$mode: standard error not empty: $(head -c 300 "$work/err")"
    no_fake_left "$mode"
done <<TABLE
good|0| passed, 0 failed|
byte|1|  stdout differs at the 31st byte of line 1 (offset 30 from the start)|--save $work/saved --json $work/summary.json
no-newline|1|(end of output)|
wrong-stream|1|  stderr differs at the 1st byte of line 1 (offset 0 from the start)|
status|1|  exit status: expected 0, actual 1|
lenient|1|  why the input is wrong: Line 1 is wrong at its 3rd byte: a carriage return (CR). Only LF may end a line|
hang|1|  exit status: expected 0, actual timed out after 0.5 s|--timeout 0.5 -j 32
escape|0| passed, 0 failed|
crash|1|actual killed by SIGSEGV|
flood|1|  stdout: output longer than 16 MiB|
unread|1|FAIL file $work/big|--input $work/big --max-failures 1000
alloc|1|actual killed by SIGABRT (memory limit 256 MiB was in effect)|--memory 256
long-rest|1|FAIL a 100-digit prime: the rest is the whole number|
nul|1|FAIL a NUL byte inside a line|
leak|1|actual killed by SIGABRT (memory limit 256 MiB was in effect)|--memory 256
TABLE

[ -f "$work/saved/001-the-number-1.actual.stdout" ] || fail "--save wrote no files: $(ls "$work/saved")"
[ -e "$work/saved/099-old-case.actual.stdout" ] && fail "--save left an earlier run's file"
[ -e "$work/saved/notes.txt" ] || fail "--save removed a file it had not written"
grep -q '"name": "the number 1", "group": "edge cases", "verdict": "fail", "differs": \["stdout"\]' \
    "$work/summary.json" || fail "--json: $(head -c 400 "$work/summary.json")"
# A long report shows ten failures in full, then counts the others.
"$judge" -n 0 --numbers 0 --memory "$memory" "${box_env[@]}" -- bash "$fakes" byte >"$work/out" 2>&1
[ "$(grep -c '^FAIL ' "$work/out")" -eq 10 ] && grep -q '^… and [0-9]* more failing cases (-v or --json shows all)$' "$work/out" ||
    fail "a flooding report: $(grep -c '^FAIL ' "$work/out") blocks"

# The rerun line repeats the run, its seed from the clock included, and
# quotes the program's arguments for the shell.
"$judge" -n 2 --numbers 2 --memory "$memory" --json "$work/first.json" "${box_env[@]}" -- bash "$fakes" long-rest "a b" "it's" >"$work/out" 2>&1
rerun=$(sed -n 's/^rerun: //p' "$work/out")
cp "$work/first.json" "$work/first.kept"
eval "$rerun" >/dev/null 2>&1
cases() { grep -o '"name": .*"verdict": "[a-z]*"' "$1"; }
[ -n "$rerun" ] && [ -n "$(cases "$work/first.kept")" ] && cmp -s <(cases "$work/first.kept") <(cases "$work/first.json") &&
    grep -qF '"program": ["bash", "'"$fakes"'", "long-rest", "a b", "it'"'"'s"]' "$work/first.json" ||
    fail "the rerun line '$rerun' gave other cases"

# Ended by a signal, the judge takes its cases' processes with it, escaped
# ones too, and still writes what it has.
"$judge" -n 0 --numbers 0 --timeout 60 -j 2 --json "$work/ended.json" "${box_env[@]}" -- bash "$fakes" hang \
    >"$work/out" 2>&1 &
judge_pid=$!
for ((i = 0; i < 200 && $(pgrep -fc "sleep 1000.$token") < 4; i++)); do sleep 0.05; done
kill -TERM "$judge_pid"
wait "$judge_pid"
[ $? -eq $((128 + 15)) ] || fail "the judge did not end by its SIGTERM"
no_fake_left signal
[ -z "$(ls -A "$TMPDIR")" ] || fail "signal: the box's folders are left: $(ls -A "$TMPDIR")"
grep -q '"interrupted": true' "$work/ended.json" && grep -q '^interrupted: 0 passed, 0 failed, [0-9]* not run$' "$work/out" ||
    fail "an ended run's summary: $(tail -n 3 "$work/out") $(head -c 300 "$work/ended.json")"

# The same seed gives the same cases, another seed others.
"$judge" --list --seed 42 -n 3 >"$work/a"
"$judge" --list --seed 42 -n 3 >"$work/b"
"$judge" --list --seed 43 -n 3 >"$work/c"
cmp -s "$work/a" "$work/b" || fail "the same seed listed different cases"
cmp -s "$work/a" "$work/c" && fail "two seeds listed the same cases"
grep -qx "random 1 (seed 42)" "$work/a" || fail "the first random case does not use the seed itself"

# Bad arguments: status 2 and a message before any case runs.
mkdir "$work/cwd"
printf 'print(1)\n' >"$work/cwd/prog.py"
chmod +x "$work/cwd/prog.py"
cp "$PRIMORA" "$work/cwd/a.out"
touch "$work/file"
# arguments | text of the message
while IFS='|' read -r arguments text; do
    # shellcheck disable=SC2086
    (cd "$work/cwd" && "$judge" $arguments) >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" -eq 2 ] || fail "$arguments: status $got, expected 2"
    [ -s "$work/out" ] && fail "$arguments: something ran: $(head -c 200 "$work/out")"
    grep -qF -- "$text" "$work/err" || fail "$arguments: the message lacks '$text': $(cat "$work/err")"
done <<TABLE
|no PROGRAM to judge
--timeout 1e7 ./a.out|option --timeout needs a number of seconds above 0 and at most 1000000, not '1e7'
-n -1 ./a.out|option -n needs a count from 0 to 1000000
--numbers 1000001 ./a.out|option --numbers needs a count from 0 to 1000000
--max-failures x ./a.out|option --max-failures needs a count from 0 to 1000000
--memory 2000000000 ./a.out|from 0 (no limit) to 1073741824
-j 0 ./a.out|option -j needs a number from 1 to 1024
--seed 4294967296 ./a.out|a seed from 0 to 4294967295
--frobnicate ./a.out|unknown option --frobnicate
$work/no-such-program|cannot start $work/no-such-program: No such file or directory
a.out|cannot start a.out: No such file or directory; did you mean ./a.out?
$work|: no program or source in it
--json $work/no-such-folder/summary.json ./a.out|cannot write $work/no-such-folder/summary.json
--json $work ./a.out|cannot write $work: Is a directory
--save $work/file ./a.out|cannot save to $work/file: Not a directory
--input $work/no-such-input ./a.out|cannot read $work/no-such-input
TABLE

[ "$failed" -eq 0 ] && echo "the judge catches every fake"
exit "$failed"
