#!/usr/bin/env bash
# Peak memory and time of whole runs over one repository: its current state
# (--no-git) and its full history, alternating the programs given, RUNS times.
#
#   bench/peak-memory.sh REPO [PROGRAM...]
#
# REPO is a benchmark wiki (make-wiki-repo of the shared benchmark scripts,
# e.g. the large preset); PROGRAM defaults to build/quillbook of this
# repository. The current state goes to OUT (default: a temporary folder
# under /tmp), removed after each run, and is
# measured by GNU time (%M). The full history's pages do not fit most disks
# (55 GB for the large preset): it goes to a folder on a tmpfs (HISTORY_OUT,
# default under /dev/shm) whose pages are removed while the run writes them,
# and its peak is the process's VmHWM, read every 0.2 s until it ends.
# Environment: RUNS (default 3), MODES ("current history" by default).
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: bench/peak-memory.sh REPO [PROGRAM...]" >&2; exit 2; }
repo=$1
shift
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$repo_root/build/quillbook")
runs=${RUNS:-3}
modes=${MODES:-current history}
[ -x /usr/bin/time ] || { echo "peak-memory.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }
made=()  # the temporary folders this script made, removed at the end
if [ -z "${OUT:-}" ]; then made+=("$(mktemp -d /tmp/quillbook-peak.XXXXXX)"); OUT=${made[-1]}/out; fi
if [ -z "${HISTORY_OUT:-}" ]; then made+=("$(mktemp -d /dev/shm/quillbook-peak.XXXXXX)"); HISTORY_OUT=${made[-1]}/out; fi
out=$OUT
history_out=$HISTORY_OUT
trap 'rm -rf "$out" "$history_out" "${made[@]}"' EXIT

current() {  # program -> "wall s, peak KB"
  rm -rf "$out"
  /usr/bin/time -f "%e s %M KB" -o "$out.time" "$1" --no-git --path "$repo" --out "$out" >/dev/null 2>&1
  cat "$out.time"
  rm -rf "$out" "$out.time"
}

history() {  # program -> "wall s, peak KB"
  rm -rf "$history_out"
  local start end pid hwm=0 h
  start=$(date +%s.%N)
  "$1" --path "$repo" --out "$history_out" >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    h=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$h" ] && hwm=$h
    find "$history_out" -type f -name '*.html' -delete 2>/dev/null || true
    sleep 0.2
  done
  wait "$pid"
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc) s $hwm KB"
  rm -rf "$history_out"
}

for mode in $modes; do
  for ((r = 1; r <= runs; r++)); do
    for p in "${programs[@]}"; do
      echo "$mode run $r $p: $($mode "$p")"
    done
  done
done
