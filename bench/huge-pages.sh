#!/usr/bin/env bash
# Peak memory and time of a run over a few huge pages at once: fifteen 4 MB
# Markdown pages of hostile shapes (unmatched emphasis, a table, links and
# brackets, nested lists, plain paragraphs), in both modes, with the default
# workers and with QUILLBOOK_JOBS=1.
#
#   bench/huge-pages.sh [WORKDIR]
#
# WORKDIR (default: a fresh temporary folder) holds the pages (kept), a Git
# repository of them, and the output (removed after each run). Environment:
#   QUILLBOOK_BIN  the program (default: build/quillbook of this repository)
#   RUNS           runs per measurement (default: 2); the largest peak counts
#   PAGES          how many pages (default: 15); SIZE bytes each (default: 4000000)
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUILLBOOK_BIN:-$repo_root/build/quillbook}
runs=${RUNS:-2}
pages=${PAGES:-15}
size=${SIZE:-4000000}
work=${1:-$(mktemp -d /tmp/quillbook-huge.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -x "$bin" ] || { echo "huge-pages.sh: no program at $bin" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "huge-pages.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }

content=$work/huge-$pages-$size
if [ ! -d "$content/.git" ]; then
  rm -rf "$content"
  mkdir -p "$content"
  python3 - "$content" "$pages" "$size" <<'PY'
import sys
out, pages, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
units = [
    "*a _b **c __d ",                          # emphasis that never closes
    "| a | b | c |\n",                         # one long table (header and rule first)
    "[a](b [c] ![d](e \"f\") <g> `h ",         # brackets, links, code spans
    "- a\n  - b\n    1. c\n",                  # nested lists, again and again
    "Some words of an ordinary paragraph, with a [link](/x.html) and `code`.\n",
]
for n in range(pages):
    unit = units[n % len(units)]
    head = "title: Huge %d\n---\n" % n
    if unit.startswith("|"):
        head += "| a | b | c |\n|---|:-:|--:|\n"
    body = unit * ((size - len(head)) // len(unit) + 1)
    with open("%s/huge-%02d.md" % (out, n), "w") as f:
        f.write((head + body)[:size])
PY
  git -C "$content" init -q
  git -C "$content" add -A
  git -C "$content" -c user.name=bench -c user.email=bench@example.org commit -q -m pages
fi

measure() {  # LABEL ARGS...: the largest peak RSS and the median wall time of RUNS runs
  local label=$1 rss=0 walls=() kb t
  shift
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/out"
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" --out "$work/out" >/dev/null 2>"$work/stderr.txt" || {
      echo "huge-pages.sh: failed: $*" >&2
      tail -3 "$work/stderr.txt" >&2
      exit 1
    }
    read -r t kb <"$work/time.txt"
    walls+=("$t")
    if ((kb > rss)); then rss=$kb; fi
  done
  local wall
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '| %s | %s | %.0f MB |\n' "$label" "$wall" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
}
rm -rf "$work/out"

echo "$pages pages of $size bytes, $(nproc) CPUs, $runs runs each"
echo
echo "| run | wall s (median) | peak RSS (largest) |"
echo "|---|---|---|"
measure "--no-git, default workers" "$bin" --no-git --path "$content"
measure "--no-git, QUILLBOOK_JOBS=1" env QUILLBOOK_JOBS=1 "$bin" --no-git --path "$content"
measure "history, default workers" "$bin" --path "$content"
measure "history, QUILLBOOK_JOBS=1" env QUILLBOOK_JOBS=1 "$bin" --path "$content"
rm -rf "$work/out"
