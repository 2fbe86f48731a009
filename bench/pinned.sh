#!/usr/bin/env bash
# The generator on few CPUs: the medium preset's full history under
# `taskset -c 0,1` and `taskset -c 0`, with the default workers, with
# QUILLBOOK_JOBS set to the CPU count, and beside the write floor (the same
# files, bytes and links written by ../shared/bench/write-floor) pinned the
# same way; runs alternate. QUILLBOOK_JOBS set to the online CPUs is the count
# the program took before it read the affinity mask. With OLD_BIN, the same
# for an older build.
#
#   bench/pinned.sh [WORKDIR]
#
# Environment: QUILLBOOK_BIN (default build/quillbook), OLD_BIN (optional),
# SHARED_BENCH (default ../shared/bench beside the repository), RUNS (default 3),
# CPUSETS (default "0,1 0"), PRESET (default medium).
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUILLBOOK_BIN:-$repo_root/build/quillbook}
old=${OLD_BIN:-}
shared=${SHARED_BENCH:-$repo_root/../shared/bench}
runs=${RUNS:-3}
cpusets=${CPUSETS:-0,1 0}
preset=${PRESET:-medium}
work=${1:-$(mktemp -d /tmp/quillbook-pinned.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
command -v taskset >/dev/null || { echo "pinned.sh: needs taskset (util-linux)" >&2; exit 1; }
repo=$work/$preset
[ -d "$repo/.git" ] || "$shared/make-wiki-repo" "$repo" --preset "$preset" >"$work/$preset.log"

# The floor writes what the program writes: count it once.
rm -rf "$work/out"
"$bin" --path "$repo" --out "$work/out" >/dev/null 2>&1
files=$(find "$work/out" -type f | wc -l)
links=$(find "$work/out" -type l | wc -l)
bytes=$(find "$work/out" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
size=$((bytes / files))
rm -rf "$work/out"

# wall CMD...: seconds of one run, output removed before (not timed)
wall() {
  rm -rf "$work/out"
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "pinned.sh: failed: $*" >&2; exit 1; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "$preset preset: $files files, $links links, $((bytes / 1000000)) MB; $(nproc) CPUs online; $runs runs each, alternating"
echo
echo "| CPUs | run | wall s (median) | runs | x floor |"
echo "|---|---|---|---|---|"
for cpus in $cpusets; do
  n=$(awk -F, '{ print NF }' <<<"$cpus")
  declare -A t=()
  all=$(nproc)
  labels=("floor" "default workers" "QUILLBOOK_JOBS=$n" "QUILLBOOK_JOBS=$all")
  [ -n "$old" ] && labels+=("old, default workers" "old, QUILLBOOK_JOBS=$n")
  for ((r = 0; r < runs; r++)); do
    t[floor]+="$(wall taskset -c "$cpus" python3 "$shared/write-floor" "$work/out" --files "$files" --size "$size" --links "$links") "
    t["default workers"]+="$(wall taskset -c "$cpus" "$bin" --path "$repo" --out "$work/out") "
    t["QUILLBOOK_JOBS=$n"]+="$(wall env QUILLBOOK_JOBS="$n" taskset -c "$cpus" "$bin" --path "$repo" --out "$work/out") "
    t["QUILLBOOK_JOBS=$all"]+="$(wall env QUILLBOOK_JOBS="$all" taskset -c "$cpus" "$bin" --path "$repo" --out "$work/out") "
    if [ -n "$old" ]; then
      t["old, default workers"]+="$(wall taskset -c "$cpus" "$old" --path "$repo" --out "$work/out") "
      t["old, QUILLBOOK_JOBS=$n"]+="$(wall env QUILLBOOK_JOBS="$n" taskset -c "$cpus" "$old" --path "$repo" --out "$work/out") "
    fi
  done
  floor=$(tr ' ' '\n' <<<"${t[floor]}" | grep . | median)
  for l in "${labels[@]}"; do
    m=$(tr ' ' '\n' <<<"${t[$l]}" | grep . | median)
    printf '| %s | %s | %s | %s | %.2f |\n' "$cpus" "$l" "$m" "${t[$l]% }" "$(awk -v a="$m" -v b="$floor" 'BEGIN { print a / b }')"
  done
  unset t
done
rm -rf "$work/out"
