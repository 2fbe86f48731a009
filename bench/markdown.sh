#!/usr/bin/env bash
# Markdown converter benchmark.
#
#   bench/markdown.sh [BUILD_DIR [WORKDIR [RUNS]]]
#
# 1. Throughput on the shared corpora (10 MB and 100 KB, made by
#    ../shared/bench/make-md-corpus), in one process per corpus: this
#    project's converter, cmark-gfm (table, strikethrough, autolink, tasklist,
#    footnotes; unsafe, hard breaks) and md4c-html (GitHub dialect), each run
#    RUNS times on the same buffer (driver: BUILD_DIR/markdown_bench).
# 2. Adversarial inputs at sizes n and 10n through BUILD_DIR/md2html; the
#    ratio of the two times is about 10 for linear behaviour.
# 3. One process per input beside the peers, time and peak memory per input
#    byte (bench/markdown_peers.py): BUILD_DIR/md2html, the md4c driver of
#    ../shared/bench/run-peers.sh (compiled into WORKDIR; needs gcc and
#    libmd4c-html0-dev) and cmark-gfm, when both peers are there.
#
# BUILD_DIR defaults to build/, WORKDIR (inputs) to a fresh temporary folder,
# RUNS to 10.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
work=${2:-$(mktemp -d)}
runs=${3:-10}
mkdir -p "$work"
corpus_tool=$root/../shared/bench/make-md-corpus

for t in "$build/markdown_bench" "$build/md2html"; do
  [ -x "$t" ] || { echo "missing $t (configure with -DQUILLBOOK_BENCH=ON and build first)" >&2; exit 1; }
done

echo "## Throughput (in-process, best and median of $runs runs)"
echo
for size in 10M 100K; do
  f=$work/corpus-$size.md
  if [ ! -f "$f" ]; then
    if [ -x "$corpus_tool" ]; then
      "$corpus_tool" "$f" --size "$size" > /dev/null
    else
      echo "missing $corpus_tool" >&2
      exit 1
    fi
  fi
  n=$runs
  [ "$size" = 10M ] || n=$((runs * 20))
  "$build/markdown_bench" "$f" "$n"
  echo
done

echo "## Adversarial inputs: time at n and 10n (md2html, best of 3 runs)"
echo
python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
def cases(n):
    return {
        "nested-brackets": "[" * n + "a" + "]" * n + "\n",
        "nested-parens-in-link": "[a](" + "(" * n + "b" + ")" * n + ")\n",
        "nested-emphasis": "*" * n + "a" + "*" * n + "\n",
        "emphasis-runs": "*a **b " * n + "\n",
        "nested-quotes": ">" * n + " a\n",
        "nested-lists": "- " * n + "a\n",
        "nested-lists-blank-lines": "- " * n + "a\n" + "\n" * n,
        "backtick-runs": "".join("`" * (i % 50 + 1) + "a" for i in range(n)) + "\n",
        "unclosed-links": "[a](<b" * n + "\n",
        "unclosed-comment-cdata": "a <!-- b <![CDATA[ c " * n + "\n",
        "table-rows": "| a | b |\n|---|---|\n" + "| x | y |\n" * n,
        "table-columns": "|" + "a|" * n + "\n|" + "-|" * n + "\n|" + "x|" * n + "\n",
        "table-short-rows": "|" + "a|" * 1000 + "\n|" + "-|" * 1000 + "\n" + "x\n" * n,
        "reference-definitions": "".join("[r%d]: /u%d\n" % (i, i) for i in range(n)) + "\n" + "".join("[r%d] " % i for i in range(n)) + "\n",
        "long-reference-used-often": "[r]: /" + "u" * n + "\n\n" + "[r] " * n + "\n",
        "footnote-references": "".join("x[^%d] " % (i % 100) for i in range(n)) + "\n\n" + "".join("[^%d]: n\n" % i for i in range(100)),
        "definition-list": "Term\n" + ": d\n" * n,
    }
for n in (20000, 200000):
    for name, text in cases(n).items():
        with open("%s/adv-%s-%d.md" % (w, name, n), "w") as f:
            f.write(text)
PY
printf '| case | n | size n | time n (ms) | time 10n (ms) | ratio |\n|---|---|---|---|---|---|\n'
best_ms() {
  local best=
  for _ in 1 2 3; do
    local s e t
    s=$(date +%s%N)
    "$build/md2html" < "$1" > /dev/null
    e=$(date +%s%N)
    t=$(( (e - s) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
for f in "$work"/adv-*-20000.md; do
  name=$(basename "$f" -20000.md)
  name=${name#adv-}
  a=$(best_ms "$f")
  b=$(best_ms "$work/adv-$name-200000.md")
  python3 -c "print('| %s | 20000 | %d B | %.1f | %.1f | %.1f |' % ('$name', $(stat -c %s "$f"), $a / 1000, $b / 1000, $b / max($a, 1)))"
done

peers=$root/../shared/bench/run-peers.sh
if [ -f "$peers" ] && command -v cmark-gfm > /dev/null && echo '#include <md4c-html.h>' | gcc -E -x c - > /dev/null 2>&1; then
  echo
  echo "## One process per input beside md4c and cmark-gfm (median and best of $runs runs, alternated)"
  echo
  # The driver exactly as run-peers.sh writes it.
  sed -n '/^cat > "\$work\/md4c-driver.c" <<.C.$/,/^C$/p' "$peers" | sed '1d;$d' > "$work/md4c-driver.c"
  gcc -O2 -o "$work/md4c-driver" "$work/md4c-driver.c" -lmd4c-html -lmd4c
  python3 "$here/markdown_peers.py" "$build/md2html" "$work/md4c-driver" "$work" "$runs"
fi
