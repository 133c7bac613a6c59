#!/usr/bin/env bash
# Class mode on a folder as a teacher has one: a good program, a wrong
# script, a source whose name holds a space and a ';' and which tries to run
# the reference, which its box does not hold, a source that does not
# compile, and files that are no programs. The table, the CSV, the JSON and
# the JUnit file (checked against the schema by junit_check) must agree, and
# one program judged alone gives its row of the class.
# Usage: class_test.sh JUDGE PRIMORA JUNIT_CHECK MEMORY_MIB
set -u
judge=$1
primora=$2
junit_check=$3
memory=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir "$TMPDIR" "$work/class"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cc=$(command -v cc || command -v gcc || command -v clang)
[ -n "$cc" ] || { echo "SKIP: no C compiler"; exit 77; }

class=$work/class
cp "$primora" "$class/good"
printf '#!/bin/sh\necho "Prvociselny rozklad cisla 1 je;"\n' >"$class/wrong"
chmod +x "$class/wrong"
# Split by a shell, this name would compile nothing and run a command.
odd="hello world; touch INJECTED.c"
printf '#include <unistd.h>\nint main(void) { execl("%s", "primora", (char *)0); return 1; }\n' "$primora" \
    >"$class/$odd"
printf 'int main(void) { return syntax error; }\n' >"$class/broken.c"
echo "notes" >"$class/notes.txt"
cp "$primora" "$class/.hidden"
compile="$cc -O1 -o {out} {src}"

cd "$work" || exit 1
"$judge" --class "$class" --compile "$compile" --seed 11 -n 5 -j 4 --memory "$memory" \
    --csv "$work/class.csv" --json "$work/class.json" --junit "$work/class.xml" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 3 ] || fail "class: status $status, expected 3 (a compile error wins over a failed case)"
[ -s "$work/err" ] && fail "class: standard error: $(head -c 300 "$work/err")"
grep -q "^primora-judge .*, seed 11$" "$work/out" || fail "class: no seed in the header"
grep -q "^class of 4 programs, seed 11: 1 passed every case$" "$work/out" ||
    fail "class: caption: $(grep '^class of' "$work/out")"
[ -z "$(ls -A "$TMPDIR")" ] || fail "class: box folders left: $(ls -A "$TMPDIR")"

# name | status | passed all: the table's row, the CSV's, the JSON's and the JUnit's say the same
table_row() { grep -F -- "$1  " "$work/out" | tail -n 1; }
while IFS='|' read -r name want all_pass; do
    row=$(table_row "$name")
    [ -n "$row" ] || { fail "$name: no row in the table"; continue; }
    csv=$(grep -m 1 -F -- "$name," "$work/class.csv")
    json=$(grep -F -- "{\"name\": \"$name\"" "$work/class.json")
    [ "$(cut -d, -f2 <<<"$csv")" = "$want" ] || fail "$name: CSV status: $csv"
    grep -qF "\"status\": \"$want\"" <<<"$json" || fail "$name: JSON status: $json"
    if [ "$want" = "compile error" ]; then
        grep -qF "compile error" <<<"$row" || fail "$name: row: $row"
        grep -q '"problem": ".*error' <<<"$json" || fail "$name: the compiler's lines are not in the JSON"
        "$junit_check" "$work/class.xml" | grep -qx "suite $name 0/1" || fail "$name: JUnit lacks its compile error"
        continue
    fi
    passed=$(cut -d, -f3 <<<"$csv")
    total=$(cut -d, -f4 <<<"$csv")
    [ "$total" -gt 20 ] || fail "$name: only $total cases"
    grep -qF "  $passed/$total  " <<<"$row" || fail "$name: table $row, CSV $passed/$total"
    grep -qF "\"passed\": $passed, \"total\": $total," <<<"$json" || fail "$name: JSON: $json"
    "$junit_check" "$work/class.xml" | grep -qx "suite $name $passed/$total" || fail "$name: JUnit disagrees"
    [ "$all_pass" = yes ] && [ "$passed" -ne "$total" ] && fail "$name: $passed/$total passed"
    [ "$all_pass" = no ] && [ "$passed" -eq "$total" ] && fail "$name: passed every case"
done <<TABLE
broken.c|compile error|no
good|graded|yes
$odd|graded|no
wrong|graded|no
TABLE
[ "$(grep -c '^case ' <(
    "$junit_check" "$work/class.xml"
))" -gt 60 ] || fail "JUnit: $("$junit_check" "$work/class.xml" | head -n 3)"
"$junit_check" "$work/class.xml" | grep -q '^case wrong|edge cases: the number 1|fail|FAIL the number 1$' ||
    fail "JUnit: no first-difference report for wrong's first case"

# One program alone, as a student runs it, gives the class's row.
"$judge" --compile "$compile" --seed 11 -n 5 -j 4 --memory "$memory" --csv "$work/one.csv" \
    -- "$class/$odd" >"$work/one" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "one program: status $status: $(tail -n 3 "$work/one")"
[ "$(sed -n 2p "$work/one.csv" | cut -d, -f1-4)" = "$(grep -m 1 -F -- "$odd," "$work/class.csv" | cut -d, -f1-4)" ] ||
    fail "one program: $(sed -n 2p "$work/one.csv")"
"$judge" --compile "$compile" --memory "$memory" -- "$class/broken.c" >"$work/one" 2>&1
[ $? -eq 3 ] && grep -q "compile error" "$work/one" || fail "one broken source: $(tail -n 3 "$work/one")"

# A class as teachers keep one: a folder for each student, C in two files,
# C++ and Python without the executable bit, each compiled or run by the
# built-in commands; every other entry listed with its reason. The three
# try to run the reference, which their boxes do not hold, and fail every case.
cxx=$(command -v c++ || command -v g++ || command -v clang++)
python=$(command -v python3)
folders=$work/folders
mkdir -p "$folders/alice" "$folders/bob" "$folders/carol" "$folders/dave" "$folders/eve"
printf 'int run(void);\nint main(void) { return run(); }\n' >"$folders/alice/main.c"
printf '#include <unistd.h>\nint run(void) { execl("%s", "primora", (char *)0); return 1; }\n' "$primora" \
    >"$folders/alice/run.c"
printf '#include <unistd.h>\nint main() { execl("%s", "primora", nullptr); return 1; }\n' "$primora" \
    >"$folders/bob/main.cpp"
printf 'import os\nos.execv("%s", ["primora"])\n' "$primora" >"$folders/carol/solution.py"
printf 'print(1)\n' >"$folders/eve/a.py"
printf 'print(2)\n' >"$folders/eve/b.py"
ln -s "$primora" "$folders/frank"
echo notes >"$folders/notes.txt"
cp "$primora" "$folders/"$'grace\e[2K'
"$judge" --class "$folders" --seed 11 -n 5 -j 4 --memory "$memory" --json "$work/folders.json" >"$work/out" 2>"$work/err"
status=$?
# entry | its row's start, or the reason it is skipped (a regular expression)
while IFS='|' read -r entry text; do
    [ "$entry" = carol ] && [ -z "$python" ] && continue
    [ "$entry" = bob ] && [ -z "$cxx" ] && continue
    grep -qE -- "$text" "$work/out" || fail "folders: $entry: the report lacks '$text'"
done <<'TABLE'
alice|^alice  +0/60 
bob|^bob  +0/60 
carol|^carol  +0/60 
grace|^grace\\e\[2K  +60/60 
dave|^skipped dave: empty folder$
eve|^skipped eve: several programs \(a.py, b.py\): --entry NAME picks one$
frank|^skipped frank: symlink outside the class folder$
notes|^skipped notes.txt: unknown extension .txt$
TABLE
[ "$status" -eq 1 ] || fail "folders: status $status: $(cat "$work/err")"
grep -q $'\e' "$work/out" && fail "folders: an escape byte reached the terminal"
grep -qF '{"name": "frank", "reason": "symlink outside the class folder"}' "$work/folders.json" ||
    fail "folders: the JSON lacks the skipped symlink"
# --entry picks one of several.
"$judge" --class "$folders" --entry b.py --seed 11 -n 0 --numbers 0 --memory "$memory" >"$work/out" 2>&1
grep -q '^eve  *0/35 ' "$work/out" || fail "--entry: $(grep eve "$work/out")"

# Ended by a signal, a class writes what it has, and says so everywhere.
mkdir "$work/slow"
cp "$primora" "$work/slow/good"
printf '#!/bin/sh\nexec sleep 1000\n' >"$work/slow/hang"
chmod +x "$work/slow/hang"
"$judge" --class "$work/slow" -n 0 --numbers 0 --timeout 60 -j 2 --memory "$memory" --csv "$work/slow.csv" \
    --json "$work/slow.json" --junit "$work/slow.xml" >"$work/out" 2>&1 &
judge_pid=$!
for ((i = 0; i < 400 && $(pgrep -fc "^sleep 1000$") < 2; i++)); do sleep 0.05; done
kill -TERM "$judge_pid"
wait "$judge_pid"
[ $? -eq $((128 + 15)) ] || fail "class: the judge did not end by its SIGTERM"
grep -q '^interrupted: class of 2 programs, seed [0-9]*: 1 passed every case, [0-9]* cases not run$' "$work/out" &&
    grep -q '"interrupted": true' "$work/slow.json" && grep -q ',yes.$' "$work/slow.csv" &&
    grep -q 'name="interrupted" value="true"' "$work/slow.xml" ||
    fail "an interrupted class: $(tail -n 5 "$work/out")"

# Every JSON written, the interrupted one too, parses, and one program's
# record has the shape of a class's.
if [ -n "$python" ]; then
    for json in class folders slow; do
        "$python" -c 'import json, sys; d = json.load(open(sys.argv[1])); p = d["programs"][0]
assert {"options", "interrupted", "box", "judge", "reference", "skipped"} <= d.keys(), d.keys()
assert {"name", "status", "passed", "total", "not_run", "problem", "rerun", "groups", "cases"} <= p.keys(), p.keys()' \
            "$work/$json.json" || fail "$json.json: not the JSON of a session"
    done
fi

# Usage errors.
for args in "--compile 'cc -o {out}' --class $class" "--compile 'cc -o{out} {src}' --class $class" \
    "--class $work/none" "--class $class $primora"; do
    eval "\"$judge\" $args" >/dev/null 2>&1
    [ $? -eq 2 ] || fail "no usage error: $args"
done

[ "$failed" -eq 0 ] && echo "the class is graded"
exit "$failed"
