# Writes program text that twoup lists on 20 sheets (two pages of 66 lines a sheet), the same
# text everywhere: the listing job of the pclrender and pclprinter comparisons.
import random, sys

random.seed(7)
words = ["int", "return", "printer", "page", "column", "the", "of", "a", "listing", "x = y + 1;",
         "for (i = 0; i < n; ++i)", "{", "}", "/* comment */", "if", "else", "while"]
lines = [("    " * random.choice([0, 0, 1, 2]) + " ".join(
    random.choice(words) for _ in range(random.choice([0, 1, 3, 6, 9]))))[:80]
    for _ in range(20 * 2 * 66 - 1)]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
