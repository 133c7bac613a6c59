# A student's solution of the homework 2b in Python, for the README's
# example of a script without "#!": trial division by the primes below
# 1,000,000.
import itertools
import sys

LIMIT = 1000000
sieve = bytearray([1]) * LIMIT
sieve[0:2] = b"\0\0"
for i in range(2, 1000):
    if sieve[i]:
        sieve[i * i::i] = bytes(len(range(i * i, LIMIT, i)))
primes = list(itertools.compress(range(LIMIT), sieve))

data = sys.stdin.buffer
out = sys.stdout
while True:
    line = data.readline(102)
    text = line[:-1]
    if not line.endswith(b"\n") or not text or not text.isdigit() or len(text) > 100:
        out.flush()
        sys.stderr.write("Error: Chybny vstup!\n")
        sys.exit(100)
    text = text.decode()
    value = int(text)
    if value == 0:
        break
    out.write(f"Prvociselny rozklad cisla {text} je:\n")
    if text == "1":
        out.write("1\n")
        continue
    items = []
    for p in primes:
        if p * p > value:
            break
        k = 0
        while value % p == 0:
            value //= p
            k += 1
        if k:
            items.append(f"{p}^{k}" if k > 1 else f"{p}")
    if 1 < value < LIMIT:
        items.append(f"{value}")  # the last prime factor
    elif not items:
        items.append("1 x " + text)  # nothing divides: the digits as read
    elif value > 1:
        items.append(f"1 x {value}")
    out.write(" x ".join(items) + "\n")
