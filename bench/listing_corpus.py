# Writes a 64 MiB program-text corpus for the twoup benchmarks: tabs, short and long lines, an
# occasional form feed. The same seed gives the same corpus everywhere.
import random, sys

size = 64 << 20
random.seed(7)
words = ["int", "return", "printer", "page", "column", "the", "of", "a", "listing", "x = y + 1;",
         "for (i = 0; i < n; ++i)", "{", "}", "/* comment */", "if", "else", "while"]
lines, total = [], 0
while total < size:
    n = random.choice([0, 1, 3, 6, 9, 12, 18])
    line = "\t" * random.choice([0, 0, 1, 2]) + " ".join(random.choice(words) for _ in range(n))
    if random.random() < 0.002:
        line += "\f"
    lines.append(line)
    total += len(line) + 1
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
