#!/usr/bin/env python3
"""On a terminal, each report must appear as soon as its line is entered,
before the next line is typed. Usage: interactive_test.py BINARY"""
import os
import pty
import select
import sys


def read_until(fd, needle, timeout=5.0):
    seen = b""
    while needle not in seen:
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            return seen
        seen += os.read(fd, 4096)
    return seen


def main():
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(sys.argv[1], [sys.argv[1]])
    for number, factors in ((b"12", b"2^2 x 3"), (b"360", b"2^3 x 3^2 x 5")):
        os.write(fd, number + b"\n")
        seen = read_until(fd, factors + b"\r\n")
        if factors not in seen:
            print("FAIL: no report for %s before the next line; saw %r" % (number.decode(), seen))
            os.kill(pid, 9)
            return 1
    os.write(fd, b"0\n")
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        print("FAIL: exit status %d" % os.waitstatus_to_exitcode(status))
        return 1
    print("reports appear line by line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
