#!/usr/bin/env python3
"""The documentation runs: the commands in a Markdown file's fenced blocks are
run against the built programs, and where the file shows their output, it is
compared. Usage:

  docs_test.py readme README.md BUILD_DIR
  docs_test.py performance docs/PERFORMANCE.md BENCH_BUILD_DIR SOURCE_DIR

The convention, written for the people who edit the files:

- In a fenced block, a line starting with "$ " is a command, and the lines
  after it, up to the next "$ " line or the end of the block, are what it
  shows: its standard output, then its standard error.
- In a block without "$ ", each line is a command whose output is not
  shown; in the README only those that start with primora, generate,
  primora-judge or build/ (not cmake, apt-get, ...). A "$ " line with no
  lines after it shows no output either.
- A line ending in a backslash continues on the next.
- An HTML comment right before a block says how to check it:
  <!-- docs-test: exact -->     shown output compared byte for byte (the
                                 default for a block that shows output);
  <!-- docs-test: shape -->     compared by shape: every run of digits
                                 matches any run of digits, a line "..."
                                 matches any lines (none too), and a line
                                 ending in "..." any line that begins so;
  <!-- docs-test: unchecked --> run, output not compared (random output,
                                 such as the generator's);
  <!-- docs-test: skip -->      not run at all;
  and "status=N" beside any of them: the exit status expected (default 0).

The README's commands run in a folder of their own that holds the example
files the README names (a.out, prog.py, numbers.txt, hw.c, submissions/),
with the built programs first in PATH and build/ a link to the build; where
the judge has no box of its own, as the README shows it, the test is
skipped (status 77).
The performance file's commands run once, as a smoke run and not a timing:
the benchmark with one short repetition, bench/whole_process.sh with
SMOKE=1, the whole-process commands as they are.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

PREFIXES = {
    "readme": ("primora", "generate", "primora-judge", "build/"),
    "performance": ("",),
}
MARKER = re.compile(r"<!--\s*docs-test:\s*(.*?)\s*-->")
TIMEOUT = 120


def blocks(path):
    """Yields (line number, marker words, lines) of each fenced block."""
    marker, fence, start, body = [], None, 0, []
    previous = ""
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.rstrip("\n")
            if fence is None:
                if line.lstrip().startswith("```"):
                    found = MARKER.search(previous)
                    marker = found.group(1).split() if found else []
                    fence, start, body = line.lstrip()[:3], number, []
                elif line.strip():
                    previous = line
            elif line.lstrip().startswith(fence):
                yield start, marker, body
                fence, previous = None, ""
            else:
                body.append(line)


def join_continued(lines):
    joined, pending = [], None
    for line in lines:
        line = line if pending is None else pending + " " + line.strip()
        if line.endswith("\\"):
            pending = line[:-1].rstrip()
        else:
            joined.append(line)
            pending = None
    if pending is not None:
        joined.append(pending)
    return joined


def commands(lines, prefixes):
    """(command, shown output or None) of a block."""
    lines = join_continued(lines)
    if any(line.startswith("$ ") for line in lines):
        found = []
        for line in lines:
            if line.startswith("$ "):
                found.append([line[2:], []])
            elif found:
                found[-1][1].append(line)
        return [(command, "\n".join(shown) + "\n" if shown else None) for command, shown in found]
    return [(line.strip(), None) for line in lines if line.strip() and line.strip().startswith(prefixes)]


def shape_pattern(shown):
    parts = []
    for line in shown.split("\n")[:-1]:
        if line == "...":
            parts.append(r"(?:[^\n]*\n)*?")
            continue
        rest = line.endswith("...")
        if rest:
            line = line[:-3]
        pattern = "".join("[0-9]+" if piece.isdigit() else re.escape(piece)
                          for piece in re.split(r"([0-9]+)", line))
        parts.append(pattern + (r"[^\n]*" if rest else "") + r"\n")
    return re.compile("".join(parts), re.DOTALL)


def compare(mode, shown, actual):
    if mode == "exact":
        return shown == actual
    return shape_pattern(shown).fullmatch(actual) is not None


def readme_folder(work, build):
    """The files the README's examples name, made from examples/: programs
    of students that stand on their own, since the box shows a program
    nothing of this machine's files."""
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "examples")
    solution = os.path.join(examples, "solution.c")
    os.symlink(build, os.path.join(work, "build"))
    os.makedirs(os.path.join(work, "submissions"))

    def compile_c(out, *flags):
        subprocess.run(["gcc", "-O2", "-std=c11", *flags, "-o", os.path.join(work, out), solution], check=True)

    # A program that forgets leading zeros, and right ones as a binary, a
    # source and a Python script without "#!".
    compile_c("a.out", "-DDROP_LEADING_ZEROS")
    compile_c("submissions/carol")
    shutil.copy(solution, os.path.join(work, "hw.c"))
    shutil.copy(solution, os.path.join(work, "submissions", "alice smith.c"))
    shutil.copy(os.path.join(examples, "prog.py"), work)
    # One that does not compile, and a script that gets everything wrong.
    with open(os.path.join(work, "submissions", "broken.c"), "w", encoding="utf-8") as out:
        out.write("int main(void) { return }\n")
    dave = os.path.join(work, "submissions", "dave.py")
    with open(dave, "w", encoding="utf-8") as out:
        out.write("#!/usr/bin/env python3\nimport sys\nsys.stdin.read()\nprint('no idea')\n")
    os.chmod(dave, 0o755)
    # A shell script without "#!", which cannot start.
    erin = os.path.join(work, "submissions", "erin.sh")
    with open(erin, "w", encoding="utf-8") as out:
        out.write("read n\necho $n\n")
    os.chmod(erin, 0o755)
    with open(os.path.join(work, "numbers.txt"), "wb") as out:
        out.write(b"360\r\n1\r\n0\r\n")


def run_file(kind, path, build, source):
    prefixes = PREFIXES[kind]
    work = tempfile.mkdtemp(prefix="primora-docs-")
    failures, ran = [], 0
    try:
        env = dict(os.environ, LC_ALL="C", PATH=build + os.pathsep + os.environ.get("PATH", ""))
        if kind == "readme":
            readme_folder(work, build)
            # The README shows the judge in its whole box.
            probe = subprocess.run([os.path.join(build, "primora-judge"), "--case", "the number 1", "./a.out"],
                                   cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True)
            header = probe.stdout.decode("utf-8", "replace").split("\n")
            if len(header) < 2 or not header[1].startswith("isolated:"):
                print(f"SKIP: the judge has no box of its own here: {header[1] if len(header) > 1 else ''}")
                return 77
        else:
            os.symlink(build, os.path.join(work, "build-bench"))
            os.symlink(build, os.path.join(work, "build"))
            os.symlink(os.path.join(source, "bench"), os.path.join(work, "bench"))
            env["SMOKE"] = "1"
        for start, marker, lines in blocks(path):
            if "skip" in marker:
                continue
            status = 0
            for word in marker:
                if word.startswith("status="):
                    status = int(word[len("status="):])
            for command, shown in commands(lines, prefixes):
                run = command
                if kind == "performance" and "primora_bench" in command.split(" ")[0]:
                    run += " --benchmark_repetitions=1 --benchmark_min_time=0.001"
                ran += 1
                try:
                    done = subprocess.run(["bash", "-c", run], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                          capture_output=True, timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    failures.append(f"line {start}: {command}\n  did not end within {TIMEOUT} s")
                    continue
                actual = (done.stdout + done.stderr).decode("utf-8", "replace")
                problems = []
                if done.returncode != status:
                    problems.append(f"exit status {done.returncode}, expected {status}")
                if kind == "performance" and "primora_bench" in command and not done.stdout.strip():
                    problems.append("the benchmark's filter matches nothing")
                mode = "unchecked" if "unchecked" in marker else "shape" if "shape" in marker else "exact"
                if shown is not None and mode != "unchecked" and not compare(mode, shown, actual):
                    problems.append(f"its output differs from the one shown ({mode}):\n--- shown\n{shown}"
                                    f"--- actual\n{actual}---")
                elif problems:
                    problems.append(f"its output:\n{actual}")
                if problems:
                    failures.append(f"{os.path.basename(path)}, block at line {start}: {command}\n  "
                                    + "\n  ".join(problems))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    if ran == 0:
        print(f"FAIL no command found in {path}")
        return 1
    print(f"{ran - len(failures)} of {ran} commands of {os.path.basename(path)} ran as shown")
    return 1 if failures else 0


def main(argv):
    if len(argv) < 4 or argv[1] not in PREFIXES:
        print(__doc__.split("\n\n")[0], file=sys.stderr)
        return 2
    build = os.path.abspath(argv[3])
    source = os.path.abspath(argv[4]) if len(argv) > 4 else ""
    return run_file(argv[1], argv[2], build, source)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
