#!/usr/bin/env bash
# Times the Git history reader on the synthetic wiki presets, beside git's own
# floor for reading the same history and (on medium) beside the literal
# reference reader, and checks that it gives exactly the expected versions.
#
#   bench/reader.sh [WORKDIR]
#
# WORKDIR (default: a new temporary folder) receives the generated
# repositories; it must lie outside this repository. Environment: BUILD_DIR
# (default build) is the CMake build folder holding reader_bench, RUNS (default
# 5) the timed runs per command, LITERAL=0 skips the literal reader (it reads
# every file of every commit: minutes on medium).
# Prints one Markdown table: median wall seconds and peak resident memory.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
shared="$root/../shared/bench"
work=${1:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
case "$work/" in "$root"/*) echo "reader.sh: WORKDIR must lie outside the repository" >&2; exit 2 ;; esac
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
runs=${RUNS:-5}
literal=${LITERAL:-1}

cmake -S "$root" -B "$build" -DQUILLBOOK_BENCH=ON >/dev/null  # the drivers build only when asked for
cmake --build "$build" --target reader_bench >/dev/null
bin="$build/reader_bench"

for preset in medium large; do
  if [ ! -d "$work/$preset" ]; then
    "$shared/make-wiki-repo" "$work/$preset" --preset "$preset" >/dev/null
  fi
done

# measure OUT CMD...: runs CMD once under /usr/bin/time -v and appends
# "seconds kilobytes" to OUT; CMD's standard output goes to $work/last.out.
measure() {
  local out=$1
  shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/last.out" 2>"$work/last.err" || {
    cat "$work/last.err" >&2
    return 1
  }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
    /Maximum resident set size/ { kb = $2 }
    END { printf "%.3f %d\n", s, kb }' "$work/time.txt" >>"$out"
}

# median FILE: the median seconds and the largest peak memory (MB) of the runs.
median() {
  sort -n -k1,1 "$1" | awk '{ s[NR] = $1; if ($2 > kb) kb = $2 }
    END { m = (NR % 2) ? s[(NR + 1) / 2] : (s[NR / 2] + s[NR / 2 + 1]) / 2; printf "%.3f | %.0f", m, kb / 1024 }'
}

floor() { git -C "$1" rev-list --objects HEAD | cut -d' ' -f1 | git -C "$1" cat-file --batch-check >/dev/null; }
export -f floor

echo "| repo | reader | runs | median wall s | peak RSS MB | versions (.md + other) |"
echo "|---|---|---|---|---|---|"
for preset in medium large; do
  repo="$work/$preset"
  # The exact counts the reader must give, computed from git's differences
  # against each commit's first parent.
  expected=$("$root/bench/count-changes" "$repo" |
    awk -F= '/^md_versions=/ { m = $2 } /^other_versions=/ { o = $2 } END { print m " + " o }')
  rm -f "$work/fast.$preset" "$work/floor.$preset"
  # Warm the page cache, then alternate the two commands so that both see the
  # same machine load.
  floor "$repo"
  "$bin" "$repo" >/dev/null
  for _ in $(seq "$runs"); do
    measure "$work/fast.$preset" "$bin" "$repo"
    got=$(sed -E 's/.*md_versions=([0-9]+) other_versions=([0-9]+).*/\1 + \2/' "$work/last.out")
    if [ "$got" != "$expected" ]; then
      echo "reader.sh: $preset: reader gave $got versions, count-changes $expected" >&2
      exit 1
    fi
    measure "$work/floor.$preset" bash -c 'floor "$0"' "$repo"
  done
  echo "| $preset | fast reader | $runs | $(median "$work/fast.$preset") | $got |"
  echo "| $preset | git floor (rev-list --objects \| cat-file --batch-check) | $runs | $(median "$work/floor.$preset") | |"
  if [ "$preset" = medium ] && [ "$literal" = 1 ]; then
    rm -f "$work/literal.$preset"
    measure "$work/literal.$preset" "$bin" --literal "$repo"
    lit=$(sed -E 's/.*md_versions=([0-9]+) other_versions=([0-9]+).*/\1 + \2/' "$work/last.out")
    if [ "$lit" != "$expected" ]; then
      echo "reader.sh: $preset: literal reader gave $lit versions, count-changes $expected" >&2
      exit 1
    fi
    echo "| $preset | literal reader | 1 | $(median "$work/literal.$preset") | $lit |"
  fi
done
