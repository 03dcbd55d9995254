#!/usr/bin/env python3
"""Writes the bench corpus: ~1000 expressions of integer and real arithmetic
with parentheses, from a fixed seed, in the subset that brisko-eval, bc -l,
qalc and muParser read alike (no functions, no unary signs, no exponent
notation, every division by a real), and Python's value of each.

Usage: corpus.py CORPUS EXPECTED
"""
import random, sys

random.seed(20240607)
LIMIT = 2**31 - 1  # brisko-eval's integers are 32-bit: keep them from wrapping

def real():
    return "%d.%s" % (random.randint(0, 99), random.choice(["5", "25", "75", "125", "4", "8"]))

def operand():
    return str(random.randint(1, 999)) if random.random() < 0.6 else real()

PRECEDENCE = {"+": 1, "-": 1, "*": 2, "/": 2, None: 3}

def expr(depth):
    """Returns (text, value, is_integer, top operator)."""
    if depth == 0 or random.random() < 0.3:
        t = operand()
        return t, (int(t) if "." not in t else float(t)), "." not in t, None
    op = random.choice("+-*/")
    lt, lv, li, lop = expr(depth - 1)
    if op == "/":
        rt = "%d.%s" % (random.randint(1, 99), random.choice(["5", "25", "75", "125"]))
        rv, ri, rop = float(rt), False, None
    else:
        rt, rv, ri, rop = expr(depth - 1)
    # Parentheses where precedence needs them, and now and then where not.
    if PRECEDENCE[lop] < PRECEDENCE[op] or (lop and random.random() < 0.3):
        lt = "(%s)" % lt
    if PRECEDENCE[rop] <= PRECEDENCE[op] or random.random() < 0.2:
        rt = "(%s)" % rt
    v = {"+": lambda: lv + rv, "-": lambda: lv - rv, "*": lambda: lv * rv, "/": lambda: lv / rv}[op]()
    integer = li and ri
    if integer and abs(v) > LIMIT:
        raise OverflowError
    return "%s %s %s" % (lt, op, rt), v, integer, op

lines = []
while len(lines) < 1000:
    try:
        t, v, _, _ = expr(random.randint(1, 4))
    except OverflowError:
        continue
    if abs(v) > 1e9 or (v != 0 and abs(v) < 1e-6):
        continue  # outside the range every tool prints as a plain number
    lines.append((t, v))
with open(sys.argv[1], "w") as f:
    f.writelines(t + "\n" for t, _ in lines)
with open(sys.argv[2], "w") as f:
    f.writelines(repr(float(v)) + "\n" for _, v in lines)
