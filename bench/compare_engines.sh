#!/bin/sh
# Compares two brisko-eval binaries text by text: ok, tag, value, answer
# text, error code and position must agree. A real's value is written with
# 17 significant digits, which tells every two doubles apart but NaNs, so
# equal values are equal bits.
#
# The texts: the fuzz seeds (their option byte dropped), the bench corpus
# (bench/corpus.py), statements like the engine bench's, and random token
# soup: tokens of the language and their near misses, joined with and without
# blanks, some of them well-formed expressions with a token changed. Each
# text is evaluated three times: without variables, with them, and with
# automatic definition too.
#
# Usage: bench/compare_engines.sh OLD_BRISKO_EVAL NEW_BRISKO_EVAL
#        (SOUP=N random texts, 300000; SEED=N their seed, 1)
# Exit status 0 when they agree on every text, 1 when they differ anywhere.
set -eu

[ $# -eq 2 ] || { echo "usage: $0 OLD_BRISKO_EVAL NEW_BRISKO_EVAL" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)

exec python3 - "$1" "$2" "$root" "${SOUP:-300000}" "${SEED:-1}" <<'PY'
import json, os, random, re, subprocess, sys, tempfile

old, new, root, soup, seed = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
rng = random.Random(seed)

# ---------------------------------------------------------------------------
# Texts, as bytes

def seeds():
    folder = os.path.join(root, "fuzz", "seeds")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            yield f.read()[1:]

def corpus():
    with tempfile.TemporaryDirectory() as work:
        lines, expected = os.path.join(work, "corpus"), os.path.join(work, "expected")
        subprocess.run([sys.executable, os.path.join(root, "bench", "corpus.py"), lines, expected], check=True)
        with open(lines, "rb") as f:
            return f.read().splitlines()

# The shapes of the engine bench's statements, integer and mixed.
def bench_statement():
    r = rng.randint
    v, w = r(0, 7), r(0, 7)
    shapes = [
        lambda: "%d + %d * (%d - %d)" % (r(0, 9999), r(1, 99), r(0, 500), r(0, 500)),
        lambda: "(%d * %d + %d) / %d %% %d" % (r(1, 999), r(1, 999), r(0, 99), r(1, 50), r(1, 13)),
        lambda: "0x%X * %d - 0b1%d%d%d" % (r(1, 0xFFFF), r(1, 64), r(0, 1), r(0, 1), r(0, 1)),
        lambda: "-%d + ((%d - %d) * (%d + %d))" % (r(1, 1000), r(0, 99), r(0, 99), r(0, 99), r(0, 99)),
        lambda: "%d * %d * %d" % (r(1, 100000), r(1, 1000), r(1, 9)),
        lambda: "%d %% %d + %d / %d" % (r(0, 123456789), r(1, 1000), r(0, 99999), r(1, 77)),
        lambda: "(%d.%d + %d.%de-%d) * %d.%d" % (r(0, 999), r(0, 99), r(0, 9), r(0, 999), r(1, 9), r(0, 99), r(0, 9)),
        lambda: "sqrt(%d.%d) + sin(%d.%d) * cos(%d)" % (r(0, 999), r(0, 9), r(0, 6), r(0, 99), r(0, 6)),
        lambda: "(%d < %d) & (%d.%d >= %d.%d) | !(0x%X = %d)"
                % (r(0, 99), r(0, 99), r(0, 9), r(0, 9), r(0, 9), r(0, 9), r(0, 255), r(0, 255)),
        lambda: "v%d := v%d * %d + %d.%d" % (v, w, r(1, 9), r(0, 99), r(0, 9)),
        lambda: "round(v%d * %d.%d) - trunc(v%d / %d)" % (v, r(0, 9), r(0, 99), w, r(1, 9)),
        lambda: "abs(-%d.%d) + ln(%d.%d) - exp(%d.%d)" % (r(0, 99), r(0, 9), r(1, 99), r(0, 9), r(0, 3), r(0, 9)),
        lambda: "v%d := %de%d / arctan(%d.%d + 1)" % (v, r(1, 9), r(0, 12), r(0, 9), r(0, 9)),
        lambda: "v%d * v%d - 0b1%d%d1 + v%d == %d.%d" % (v, w, r(0, 1), r(0, 1), w, r(0, 99), r(0, 9)),
    ]
    return rng.choice(shapes)()

def bench_texts():
    texts = ["; ".join("v%d := %d.5" % (v, v + 1) for v in range(8)).encode()]
    for _ in range(2000):
        texts.append("; ".join(bench_statement() for _ in range(rng.randint(1, 6))).encode())
    return texts

# "rand" is left out: the two processes draw different numbers.
NAMES = ["x", "y", "v0", "_a1", "abc", "aaa", "abs", "arctan", "cos", "error", "exp", "ln", "round",
         "sin", "sqr", "sqrt", "trunc", "SIN", "e", "E5", "x" * 127, "y" * 130]
OPERATORS = ["!", "+", "-", "*", "/", "%", "&", "|", "=", "!=", "<>", ">", ">=", "<", "<=", "==",
             "(", ")", "[", "]", ",", ";", ":", ":=", "^", "'", '"', "@", "?", "$", "{", "}", "\\",
             "~", "`", ".", "..", "#", "# comment\n", "\n", "\t", "\r", "\xff", "\xe3\x81\x82", "\x01"]
BLANKS = ["", "", " ", " ", "  ", "\n", "\t"]

def number():
    r = rng.random()
    digits = lambda lo, hi: "".join(rng.choice("0123456789") for _ in range(rng.randint(lo, hi)))
    if r < 0.30:
        return str(rng.choice([0, 1, 2, 7, 9, 10, 12, 99, 255, 32767, 65536, 123456789, 999999999,
                               1234567890, 2147483647, 2147483648, 4294967295, 99999999999]))
    if r < 0.45:
        return digits(1, 12)
    if r < 0.52:
        return "0" + digits(0, 10)
    if r < 0.62:
        return rng.choice(["0x", "0X"]) + "".join(rng.choice("0123456789abcdefABCDEFg") for _ in range(rng.randint(0, 10)))
    if r < 0.70:
        return rng.choice(["0b", "0B"]) + "".join(rng.choice("0112") for _ in range(rng.randint(0, 34)))
    # Reals: fraction, exponent, the forms that end early and the bounds.
    mantissa = rng.choice([digits(0, 4), digits(1, 12), "1", "9", "10"])
    if rng.random() < 0.6:
        mantissa += "." + rng.choice(["", digits(1, 5), digits(6, 20), "."])
    if rng.random() < 0.5:
        mantissa += rng.choice(["e", "E"]) + rng.choice(["", "+", "-"]) + rng.choice(
            ["", digits(1, 3), "308", "307", "309", "324", "4294967296", digits(8, 12)])
    return mantissa or "."

def token():
    r = rng.random()
    if r < 0.35:
        return number()
    if r < 0.55:
        return rng.choice(NAMES)
    return rng.choice(OPERATORS)

def soup_text():
    return "".join(token() + rng.choice(BLANKS) for _ in range(rng.randint(0, 14)))

def expression(depth):
    r = rng.random()
    if depth <= 0 or r < 0.25:
        return rng.choice([number, lambda: rng.choice(NAMES)])()
    if r < 0.35:
        return "(" + expression(depth - 1) + ")"
    if r < 0.42:
        return rng.choice(["!", "-", "+"]) + expression(depth - 1)
    if r < 0.50:
        return rng.choice(NAMES[:17]) + rng.choice(["(", " := "]) + expression(depth - 1) + rng.choice([")", ""])
    op = rng.choice(["+", "-", "*", "/", "%", "&", "|", "=", "==", "<>", "!=", "<", "<=", ">", ">=", ";", ","])
    return expression(depth - 1) + " " + op + " " + expression(depth - 1)

def mutated_text():
    pieces = expression(rng.randint(1, 5)).split(" ")
    for _ in range(rng.randint(0, 2)):
        k = rng.randrange(len(pieces))
        what = rng.random()
        if what < 0.4:
            pieces[k] = token()
        elif what < 0.7:
            pieces.insert(k, token())
        elif len(pieces) > 1:
            del pieces[k]
    tail = rng.choice(["", "", ";", ",", " \\ anything", " # end", ";\\", "(" * rng.randint(1, 20)])
    return " ".join(pieces) + tail

def deep_text():
    n = rng.randint(10, 20)
    opener, closer = rng.choice([("(", ")"), ("sin(", ")"), ("x := ", ""), ("!", "")])
    return opener * n + rng.choice(["1", "(1 = 1)", "1.5", "x"]) + closer * rng.randint(n - 2, n + 1)

def soup_texts(n):
    makers = [soup_text] * 5 + [mutated_text] * 4 + [deep_text]
    return [rng.choice(makers)().encode("latin-1") for _ in range(n)]

# ---------------------------------------------------------------------------
# Running

FIELDS = ["ok", "tag", "value", "text", "error", "position"]

def batches(texts, budget=512 * 1024):
    batch, size = [], 0
    for t in texts:
        if size + len(t) > budget and batch:
            yield batch
            batch, size = [], 0
        batch.append(t)
        size += len(t) + 1
    if batch:
        yield batch

def run(program, options, batch):
    # After "--" every argument is a text; only a lone "-" would read standard input.
    args = [program, "--json"] + options + ["--"] + [b" -" if t == b"-" else t for t in batch]
    done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode not in (0, 1):
        sys.exit("%s failed (%d): %s" % (program, done.returncode, done.stderr.decode(errors="replace")))
    lines = done.stdout.splitlines()
    if len(lines) != len(batch):
        sys.exit("%s gave %d answers to %d texts" % (program, len(lines), len(batch)))
    return lines

ERROR = re.compile(rb'"error":(-?\d+)')

def compare(name, texts, shown=[0]):
    differences = 0
    count = 0
    succeeded = 0
    codes = {}
    for options in ([], ["-v"], ["-v", "-a"]):
        for batch in batches(texts):
            a, b = run(old, options, batch), run(new, options, batch)
            count += len(batch)
            for text, x, y in zip(batch, a, b):
                if x.startswith(b'{"ok":true'):
                    succeeded += 1
                else:
                    code = int(ERROR.search(x).group(1))
                    code = code if 0 <= code <= 18 else "other"   # what error() raised
                    codes[code] = codes.get(code, 0) + 1
                if x == y:
                    continue
                differences += 1
                if shown[0] < 20:
                    shown[0] += 1
                    jx, jy = json.loads(x), json.loads(y)
                    fields = ", ".join("%s %r -> %r" % (f, jx.get(f), jy.get(f)) for f in FIELDS if jx.get(f) != jy.get(f))
                    print("  differ %s %r: %s" % (" ".join(options) or "(no options)", text[:120], fields))
    print("%-18s %7d evaluations, %d differences; %d succeeded, failures by code: %s"
          % (name, count, differences, succeeded, " ".join("%s:%d" % kv for kv in sorted(codes.items(), key=lambda kv: str(kv[0]).zfill(5)))))
    return differences

cases = [
    ("fuzz seeds", list(seeds())),
    ("bench corpus", corpus()),
    ("bench statements", bench_texts()),
    ("token soup", soup_texts(soup)),
]
total = sum(compare(name, texts) for name, texts in cases)
print("differences in all: %d" % total)
sys.exit(1 if total else 0)
PY
