#!/usr/bin/python3
"""Runs the examples README.md gives for brisko-eval and brisko --instant.

Usage: readme_examples.py README.md PATH-TO-brisko-eval

In every ```sh block, a line "$ brisko-eval ..." (or "$ printf '...' |
brisko-eval ...") is run with the built brisko-eval, and its standard output
must be the lines under it up to the next "$ " line or the end of the block.
Every brisko --instant 'TEXT' with a literal TEXT must be a text that
evaluates. A README without any brisko-eval example fails: the examples
must not go unchecked because the README was rearranged.
"""

import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile

TIMEOUT = 30
FENCE = re.compile(r"^( {0,3})(`{3,})\s*([^`\s]*)[^`]*$")
INSTANT = re.compile(r"\bbrisko[ \t]+--instant[ \t]+(?:--[ \t]+)?'([^']*)'")


def sh_blocks(lines):
    """(line number of the first line, lines) of each ```sh block."""
    blocks = []
    block = None
    for number, line in enumerate(lines, 1):
        if block is None:
            m = FENCE.match(line)
            if m:
                block = (m.group(1), m.group(2), m.group(3), number + 1, [])
            continue
        indent, fence, info, first, body = block
        stripped = line.strip()
        if stripped.startswith(fence) and stripped.strip("`") == "":
            if info == "sh":
                blocks.append((first, body))
            block = None
        else:
            body.append(line[len(indent):] if line.startswith(indent) else line.lstrip(" "))
    return blocks


def examples(blocks):
    """(line number, command, expected output lines) of each "$ " line."""
    found = []
    for first, body in blocks:
        current = None
        for offset, line in enumerate(body):
            if line.startswith("$ "):
                current = (first + offset, line[2:].strip(), [])
                found.append(current)
            elif current is not None:
                current[2].append(line)
    return found


def shell_words(command):
    """The command without a trailing comment, and where the shell would
    read more than plain words: (index, character) outside quotes, and $ or
    ` inside double quotes."""
    special = []
    quote = None
    k = 0
    while k < len(command):
        c = command[k]
        if quote == "'":
            if c == "'":
                quote = None
        elif quote == '"':
            if c == "\\":
                k += 1
            elif c == '"':
                quote = None
            elif c in "$`":
                special.append((k, c))
        elif c == "\\":
            k += 1
        elif c in "'\"":
            quote = c
        elif c == "#" and (k == 0 or command[k - 1].isspace()):
            return command[:k].rstrip(), special
        elif c in "|&;<>()$`*?[~{":
            special.append((k, c))
        k += 1
    return command, special


def how_to_run(command):
    """("argv", words), ("sh", command) or None when the example is none of
    the two forms the test runs; "skip" when it does not run brisko-eval."""
    command, special = shell_words(command)
    try:
        words = shlex.split(command)
    except ValueError:
        return None if "brisko-eval" in command else "skip"
    if not special:
        if words and words[0] == "brisko-eval":
            return ("argv", words)
        return None if "brisko-eval" in words else "skip"
    if [c for _, c in special] == ["|"]:
        bar = special[0][0]
        try:
            left_words, right_words = shlex.split(command[:bar]), shlex.split(command[bar + 1:])
        except ValueError:
            return None
        if left_words and left_words[0] == "printf" and right_words and right_words[0] == "brisko-eval":
            return ("sh", command)
    return None if "brisko-eval" in command else "skip"


def run(argv, env=None):
    return subprocess.run(argv, input=b"", stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, timeout=TIMEOUT)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: readme_examples.py README.md PATH-TO-brisko-eval")
    readme, program = sys.argv[1], os.path.abspath(sys.argv[2])
    name = os.path.basename(readme)
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    failures = []

    # The shell finds the built program under its own name, as a reader's
    # shell would find the installed one.
    with tempfile.TemporaryDirectory() as bindir:
        os.symlink(program, os.path.join(bindir, "brisko-eval"))
        env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", ""))

        checked = 0
        for number, command, expected in examples(sh_blocks(lines)):
            way = how_to_run(command)
            if way == "skip":
                continue
            where = "%s:%d: $ %s" % (name, number, command)
            if way is None:
                failures.append("%s\n  not a form this test runs: brisko-eval ARGS... "
                                "or printf '...' | brisko-eval ARGS..." % where)
                continue
            checked += 1
            if way[0] == "argv":
                result = run([program] + way[1][1:])
            else:
                result = run(["/bin/sh", "-c", way[1]], env)
            actual = result.stdout.decode("utf-8", "replace").split("\n")
            if actual and actual[-1] == "":
                actual.pop()
            if actual != expected:
                diff = difflib.unified_diff(expected, actual, "%s:%d" % (name, number), "brisko-eval", lineterm="")
                failures.append("%s\n  output differs from the README (exit status %d%s):\n%s" % (
                    where, result.returncode,
                    ", standard error: " + result.stderr.decode("utf-8", "replace").strip() if result.stderr else "",
                    "\n".join("    " + line for line in diff)))

    if checked == 0:
        failures.append("%s: no ```sh block with a \"$ brisko-eval\" example" % name)

    instants = 0
    for number, line in enumerate(lines, 1):
        for m in INSTANT.finditer(line):
            instants += 1
            result = run([program, "--format", "instant", "--", m.group(1)])
            if result.returncode != 0:
                failures.append("%s:%d: brisko --instant '%s'\n  does not evaluate: %s (exit status %d)" % (
                    name, number, m.group(1),
                    (result.stdout + result.stderr).decode("utf-8", "replace").strip(), result.returncode))

    for failure in failures:
        print("FAIL " + failure)
    print("%d brisko-eval examples, %d brisko --instant texts, %d failed" % (checked, instants, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
