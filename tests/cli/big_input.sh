#!/bin/sh
# Evaluates about 100 MB of statements as one text (--all) and fails when the
# peak resident size exceeds the text's size plus 64 MB, or the result is wrong.
# Usage: big_input.sh PATH-TO-brisko-eval
set -eu

eval_bin=${1:?usage: big_input.sh PATH-TO-brisko-eval}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# 12 bytes a statement; the line feeds are blanks inside the one text.
count=8738133
{
    echo 'x := 0;'
    yes 'x := x + 1;' | head -n "$count"
} > "$dir/text"
size=$(stat -c %s "$dir/text")

/usr/bin/time -v "$eval_bin" -v --all < "$dir/text" > "$dir/out" 2> "$dir/time"
result=$(cat "$dir/out")
rss_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$dir/time")
limit_kb=$((size / 1024 + 64 * 1024))

echo "text: $size bytes; result: $result; max RSS: $rss_kb kB; limit: $limit_kb kB"
if [ "$result" != "$count" ]; then
    echo "FAIL: expected $count" >&2
    exit 1
fi
if [ "$rss_kb" -gt "$limit_kb" ]; then
    echo "FAIL: memory is not bounded by the text plus 64 MB" >&2
    exit 1
fi
