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

# mode | status | text the report must hold | further options | text it must not hold
while IFS='|' read -r mode status text options absent; do
    # The reference is handed into the box as an argument, as a teacher may.
    program=(bash "$fakes" "$mode" "$PRIMORA")
    limit=(--memory "$memory" "${box_env[@]}")
    case $mode in
        alloc) program=("$alloc_fake") limit=() ;;
        leak)
            # A sanitized reference cannot start under the memory limit that catches the leak.
            [ "$memory" -eq 0 ] && { echo "skipped: the leak fake (no memory limit in this build)"; continue; }
            program=("$leak_fake" 5120 "$PRIMORA") limit=("${box_env[@]}") ;;
        # 300 KiB a line: 90 MiB on the long input, which passes without a limit
        leak-small) program=("$leak_fake" 300 "$PRIMORA") limit=("${box_env[@]}") ;;
    esac
    # shellcheck disable=SC2086
    "$judge" -n 2 --seed 7 -j 8 "${limit[@]}" $options -- "${program[@]}" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" -eq "$status" ] || fail "$mode: status $got, expected $status"
    grep -qF -- "$text" "$work/out" || { fail "$mode: the report lacks: $text"; head -n 30 "$work/out" "$work/err"; }
    [ -n "$absent" ] && grep -qF -- "$absent" "$work/out" && fail "$mode: the report holds: $absent"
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
hang|1|  not run: 3 cases timed out before|--timeout 0.5 -j 2
escape|0| passed, 0 failed|
crash|1|actual killed by SIGSEGV||memory limit
flood|1|  stdout: output longer than 16 MiB|--save $work/flood
unread|1|FAIL file $work/big|--input $work/big --max-failures 1000
alloc|1|actual killed by SIGABRT (memory limit 256 MiB was in effect)|--memory 256
long-rest|1|FAIL a 100-digit prime: the rest is the whole number|
nul|1|FAIL a NUL byte inside a line|
leak|1|actual killed by SIGABRT (memory limit 256 MiB was in effect)|--memory 256
leak-small|0|warning: the long input took |--memory 0
late|1|  input line 95: "718\n"|
rest|1|FAIL the long input [reference's choice]|-v
rest|1|[reference's choice]: the assignment leaves this open|
TABLE

[ -f "$work/saved/001-the-number-1.actual.stdout" ] || fail "--save wrote no files: $(ls "$work/saved")"
# A flood is saved up to 1 MiB, with a line that says where it was cut.
flood_saved=$(ls "$work"/flood/*-the-number-1.actual.stdout)
[ "$(stat -c %s "$flood_saved")" -lt 1100000 ] && tail -n 1 "$flood_saved" | grep -q '^\[primora-judge: cut here, after 1048576 of ' ||
    fail "--save of a flood: $(stat -c %s "$flood_saved") bytes, ending $(tail -c 80 "$flood_saved")"
[ -e "$work/saved/099-old-case.actual.stdout" ] && fail "--save left an earlier run's file"
[ -e "$work/saved/notes.txt" ] || fail "--save removed a file it had not written"
grep -q '"name": "the number 1", "group": "edge cases", "verdict": "fail", "differs": \["stdout"\]' \
    "$work/summary.json" || fail "--json: $(head -c 400 "$work/summary.json")"
# A long report shows ten failures in full, then counts the others.
"$judge" -n 0 --numbers 0 --memory "$memory" "${box_env[@]}" -- bash "$fakes" byte "$PRIMORA" >"$work/out" 2>&1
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
echo "an earlier run's" >"$work/ended.csv"
"$judge" -n 0 --numbers 0 --timeout 60 -j 2 --json "$work/ended.json" --csv "$work/ended.csv" --junit "$work/ended.xml" \
    "${box_env[@]}" -- bash "$fakes" hang >"$work/out" 2>&1 &
judge_pid=$!
for ((i = 0; i < 200 && $(pgrep -fc "sleep 1000.$token") < 4; i++)); do sleep 0.05; done
kill -TERM "$judge_pid"
wait "$judge_pid"
[ $? -eq $((128 + 15)) ] || fail "the judge did not end by its SIGTERM"
no_fake_left signal
[ -z "$(ls -A "$TMPDIR")" ] || fail "signal: the box's folders are left: $(ls -A "$TMPDIR")"
grep -q '"interrupted": true' "$work/ended.json" && grep -q '^interrupted: 0 passed, 0 failed, 35 not run$' "$work/out" &&
    grep -q ',yes.$' "$work/ended.csv" && grep -q 'name="interrupted" value="true"' "$work/ended.xml" ||
    fail "an ended run's summary: $(tail -n 3 "$work/out") $(head -c 300 "$work/ended.json") $(cat "$work/ended.csv")"

# --max-timeouts 0 runs every case, each to its timeout.
"$judge" -n 0 --numbers 0 --timeout 0.3 --max-timeouts 0 -j 40 "${box_env[@]}" -- bash "$fakes" hang >"$work/out" 2>&1
[ "$(tail -n 1 "$work/out")" = "0 passed, 35 failed" ] && ! grep -q "not run" "$work/out" ||
    fail "--max-timeouts 0: $(tail -n 1 "$work/out")"
no_fake_left max-timeouts

# --case runs the named cases alone; a random case's name makes it again.
"$judge" --list -n 2 --seed 7 | awk '/^random 2 \(seed /{on=1; print; next} /^[^ ]/{on=0} on' >"$work/listed"
name=$(head -n 1 "$work/listed")
"$judge" --list --case "$name" >"$work/alone"
cmp -s "$work/listed" "$work/alone" || fail "--case '$name' lists another case: $(head -n 3 "$work/alone")"
"$judge" --memory "$memory" "${box_env[@]}" --case "the number 1" --case "$name" --json "$work/two.json" \
    -- bash "$fakes" good "$PRIMORA" >"$work/out" 2>&1
[ "$(tail -n 1 "$work/out")" = "2 passed, 0 failed" ] && [ "$(grep -c '"verdict"' "$work/two.json")" -eq 2 ] ||
    fail "--case: $(tail -n 1 "$work/out")"

# A closed standard output ends the judge quietly, as it ends other tools.
"$judge" -n 0 --numbers 0 -v --memory "$memory" "${box_env[@]}" -- bash "$fakes" good 2>"$work/err" | head -n 3 >/dev/null
[ "${PIPESTATUS[0]}" -eq 141 ] && [ ! -s "$work/err" ] || fail "| head: status ${PIPESTATUS[0]}, $(head -c 200 "$work/err")"
[ -z "$(ls -A "$TMPDIR")" ] || fail "| head: the box's folders are left: $(ls -A "$TMPDIR")"

# The same seed gives the same cases, another seed others.
"$judge" --list --seed 42 -n 3 >"$work/a"
"$judge" --list --seed 42 -n 3 >"$work/b"
"$judge" --list --seed 43 -n 3 >"$work/c"
cmp -s "$work/a" "$work/b" || fail "the same seed listed different cases"
cmp -s "$work/a" "$work/c" && fail "two seeds listed the same cases"
grep -qx "random 1 (seed 42)" "$work/a" || fail "the first random case does not use the seed itself"
# --list shows what a run with the same options runs: --seed alone gives
# both kinds at the run's counts, and -n leaves the random numbers as they are.
for options in "--seed 42" "--seed 42 -n 3" "--seed 42 --numbers 2"; do
    read -r instances numbers < <("$judge" --list $options |
        awk '/^random [0-9]+ \(seed /{i++} /^random numbers [0-9]+ \(seed /{n++} END{print i+0, n+0}')
    case "$options" in
    "--seed 42") want="100 20" ;;
    "--seed 42 -n 3") want="3 20" ;;
    *) want="100 2" ;;
    esac
    [ "$instances $numbers" = "$want" ] || fail "--list $options: $instances instances and $numbers numbers, not $want"
done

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
--case nope ./a.out|--case: no case is named 'nope'
TABLE

# Programs that cannot start: status 3, and a hint with the path that works.
printf 'echo 1\n' >"$work/cwd/prog.sh"
chmod +x "$work/cwd/prog.sh"
printf 'fn main() {}\n' >"$work/cwd/main.rs"
printf '#!/no/such/python3\nprint(1)\n' >"$work/cwd/bad.py"
cp "$PRIMORA" "$work/cwd/plain"
chmod -x "$work/cwd/plain"
# program | text of the message
while IFS='|' read -r program text; do
    (cd "$work/cwd" && "$judge" -n 0 --numbers 0 "$program") >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" -eq 3 ] || fail "$program: status $got, expected 3"
    grep -qF -- "$text" "$work/err" || fail "$program: the message lacks '$text': $(cat "$work/err")"
done <<TABLE
./prog.sh|not a binary and no #! line: begin $work/cwd/prog.sh with the line of its interpreter, such as #!/bin/sh
./main.rs|a source file (.rs) with no compile command for it: compile it first, or name the command, as in --compile rs=
./bad.py|its #! line names /no/such/python3, which is not there: begin $work/cwd/bad.py with #!/usr/bin/env python3
./plain|it is not executable: give it the executable bit with chmod +x $work/cwd/plain
TABLE

# A Python program runs without the executable bit, and a C source is
# compiled by the built-in command; each runs the reference that it is
# given as its argument, which the judge hands into the box.
printf 'import os, sys\nos.execv(sys.argv[1], ["primora"])\n' >"$work/cwd/ok.py"
printf '#include <unistd.h>\nint main(int c, char **v) { execl(v[1], "primora", (char *)0); return c; }\n' >"$work/cwd/ok.c"
for program in ok.py ok.c; do
    command -v "$([ $program = ok.py ] && echo python3 || echo cc)" >/dev/null || continue
    "$judge" -n 2 --numbers 2 --memory "$memory" "${box_env[@]}" "$work/cwd/$program" "$PRIMORA" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" -eq 0 ] || fail "$program: status $got: $(tail -n 2 "$work/out") $(head -c 300 "$work/err")"
done

[ "$failed" -eq 0 ] && echo "the judge catches every fake"
exit "$failed"
