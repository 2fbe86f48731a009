#!/usr/bin/env bash
# A rerun over the program's own earlier site, two programs alternating:
# BEFORE (a build that removes the earlier site, then writes everything anew)
# and AFTER (a build that replaces the earlier site in place). Each program
# reruns over an earlier site it wrote itself; the runs alternate
# BEFORE, AFTER, BEFORE, ... so that both see the same load on the machine.
# Prints every wall time, the medians and the ratio AFTER / BEFORE.
#
#   bench/rerun.sh BEFORE_BIN AFTER_BIN [WORKDIR]
#
# WORKDIR (default: a fresh temporary folder) holds the medium preset's
# repository (kept and reused) and the two output folders. Environment:
#   SHARED_BENCH  the benchmark input scripts (default: ../shared/bench beside the repository)
#   PRESET        the preset (default: medium)
#   RUNS          timed reruns per program (default: 5)
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?usage: bench/rerun.sh BEFORE_BIN AFTER_BIN [WORKDIR]}
after=${2:?usage: bench/rerun.sh BEFORE_BIN AFTER_BIN [WORKDIR]}
shared=${SHARED_BENCH:-$repo_root/../shared/bench}
preset=${PRESET:-medium}
runs=${RUNS:-5}
work=${3:-$(mktemp -d /tmp/quillbook-rerun.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

[ -d "$work/$preset/.git" ] || "$shared/make-wiki-repo" "$work/$preset" --preset "$preset" >/dev/null
rm -rf "$work/out-before" "$work/out-after"
"$before" --path "$work/$preset" --out "$work/out-before" >/dev/null 2>&1
"$after" --path "$work/$preset" --out "$work/out-after" >/dev/null 2>&1

seconds() {  # wall seconds of one run of $1 into $2
  local start end
  start=$(date +%s.%N)
  "$1" --path "$work/$preset" --out "$2" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

b=() a=()
for ((i = 0; i < runs; i++)); do
  b+=("$(seconds "$before" "$work/out-before")")
  a+=("$(seconds "$after" "$work/out-after")")
  echo "run $((i + 1)): before ${b[-1]} s, after ${a[-1]} s"
done
mb=$(printf '%s\n' "${b[@]}" | median)
ma=$(printf '%s\n' "${a[@]}" | median)
echo "median: before $mb s, after $ma s, ratio after/before $(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.3f", a / b }')"
