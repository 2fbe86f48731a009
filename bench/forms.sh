#!/usr/bin/env bash
# The two page forms side by side:
#   medium   the medium preset's full history, default form and --compact in
#            alternating runs: wall time, peak RSS, files and bytes written
#   versions one page with 500 and with 1,000 versions (each commit rewrites
#            one line, so a version's own text does not grow), both forms:
#            the bytes of the page's output
# and prints a Markdown table with the ratios.
#
#   bench/forms.sh [WORKDIR]
#
# WORKDIR (default: a fresh temporary folder) holds the repositories (kept and
# reused), the outputs (removed after each run) and results-forms.md.
# Environment: QUILLBOOK_BIN (default build/quillbook), SHARED_BENCH (the
# benchmark input scripts, default ../shared/bench beside the repository),
# RUNS (alternating pairs of timed runs, default 3), SECTIONS (default
# "medium versions"), SYNC (1: each medium run's time also with the output
# written to the disk, `sync -f OUT` after the run, as a second column; the
# default form's 1.8 GB then reach the disk, which otherwise never happens
# here, as each output is removed at once).
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUILLBOOK_BIN:-$repo_root/build/quillbook}
shared=${SHARED_BENCH:-$repo_root/../shared/bench}
runs=${RUNS:-3}
sync_too=${SYNC:-0}
sections=${SECTIONS:-medium versions}
work=${1:-$(mktemp -d /tmp/quillbook-forms.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
results=$work/results-forms.md

[ -x "$bin" ] || { echo "forms.sh: no program at $bin" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "forms.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run OUT ARGS...: one timed run into OUT (removed before); prints
# "wall rss_mb files bytes synced" and removes OUT afterwards. synced is the
# wall time with `sync -f OUT` after the run when SYNC=1, else "-".
run() {
  local out=$1
  shift
  rm -rf "$out"
  # What earlier runs left unwritten is not this run's to wait for.
  [ "$sync_too" = 1 ] && sync -f "$work"
  local start synced=-
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$work/time.txt" "$bin" --out "$out" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "forms.sh: failed: $bin --out $out $*" >&2
    tail -5 "$work/stderr.txt" >&2
    exit 1
  }
  if [ "$sync_too" = 1 ]; then
    sync -f "$out"
    synced=$(echo "$(date +%s.%N) - $start" | bc)
  fi
  local wall kb files bytes
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
  kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  files=$(find "$out" -type f | wc -l)
  bytes=$(find "$out" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
  rm -rf "$out"
  echo "$wall $((kb / 1024)) $files $bytes $synced"
}

# one_page_repo DIR N: a repository whose one page has N versions.
one_page_repo() {
  local dir=$1 n=$2
  [ -d "$dir/.git" ] && return
  rm -rf "$dir"
  git init -q -b main "$dir"
  python3 - "$n" <<'PY' | git -C "$dir" fast-import --quiet
import sys
n = int(sys.argv[1])
body = "title: Long history\n---\n# Long history\n\n" + "".join(
    f"Paragraph {i}: a line of ordinary wiki text that stays the same.\n\n" for i in range(40))
for k in range(1, n + 1):
    text = (body + f"This is version {k}.\n").encode()
    msg = f"Edit {k}\n".encode()
    print(f"commit refs/heads/main\nmark :{k}")
    print(f"author Ada <ada@example.org> {1700000000 + 60 * k} +0100")
    print(f"committer Ada <ada@example.org> {1700000000 + 60 * k} +0100")
    print(f"data {len(msg)}")
    sys.stdout.flush()
    sys.stdout.buffer.write(msg)
    if k > 1:
        print(f"from :{k - 1}")
    print(f"M 100644 inline page.md\ndata {len(text)}")
    sys.stdout.flush()
    sys.stdout.buffer.write(text + b"\n")
    sys.stdout.flush()
PY
  git -C "$dir" checkout -q main
}

{
  echo "# The two page forms"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $bin"
  echo
} >"$results"

if [[ " $sections " == *" medium "* ]]; then
  medium=$work/repos/medium
  [ -d "$medium/.git" ] || { mkdir -p "$work/repos"; "$shared/make-wiki-repo" "$medium" --preset medium >/dev/null; }
  declare -a dw dr dy cw cr cy
  for ((r = 0; r < runs; r++)); do
    read -r w m f b y < <(run "$work/out" --path "$medium")
    dw+=("$w"); dr+=("$m"); dy+=("$y"); dfiles=$f; dbytes=$b
    read -r w m f b y < <(run "$work/out" --path "$medium" --compact)
    cw+=("$w"); cr+=("$m"); cy+=("$y"); cfiles=$f; cbytes=$b
    echo "run $((r + 1)): default ${dw[-1]} s, compact ${cw[-1]} s" >&2
  done
  dwall=$(printf '%s\n' "${dw[@]}" | median); cwall=$(printf '%s\n' "${cw[@]}" | median)
  drss=$(printf '%s\n' "${dr[@]}" | sort -g | tail -1); crss=$(printf '%s\n' "${cr[@]}" | sort -g | tail -1)
  ratios=$(for ((r = 0; r < runs; r++)); do awk -v c="${cw[r]}" -v d="${dw[r]}" 'BEGIN { printf "%.2f ", c / d }'; done)
  {
    echo "## Medium preset, full history ($runs alternating pairs)"
    echo
    echo "| form | wall s (median) | peak RSS MB | files | bytes |"
    echo "|---|---|---|---|---|"
    echo "| default | $dwall | $drss | $dfiles | $dbytes |"
    echo "| --compact | $cwall | $crss | $cfiles | $cbytes |"
    echo
    awk -v cb="$cbytes" -v db="$dbytes" -v cw="$cwall" -v dw="$dwall" -v r="$ratios" 'BEGIN {
      printf "compact / default: bytes %.3f (target at most 0.15), time %.2f (target at most 0.5; per pair: %s)\n\n",
             cb / db, cw / dw, r }'
    if [ "$sync_too" = 1 ]; then
      dsync=$(printf '%s\n' "${dy[@]}" | median); csync=$(printf '%s\n' "${cy[@]}" | median)
      sratios=$(for ((r = 0; r < runs; r++)); do awk -v c="${cy[r]}" -v d="${dy[r]}" 'BEGIN { printf "%.2f ", c / d }'; done)
      awk -v c="$csync" -v d="$dsync" -v r="$sratios" 'BEGIN {
        printf "With the output written to the disk (sync -f after the run): default %.2f s, compact %.2f s, compact / default %.2f (per pair: %s)\n\n",
               d, c, c / d, r }'
    fi
  } >>"$results"
fi

if [[ " $sections " == *" versions "* ]]; then
  {
    echo "## One page with many versions"
    echo
    echo "| versions | form | files | bytes |"
    echo "|---|---|---|---|"
  } >>"$results"
  declare -A size
  for n in 500 1000; do
    one_page_repo "$work/repos/one-page-$n" "$n"
    for form in default compact; do
      args=(--path "$work/repos/one-page-$n")
      [ $form = compact ] && args+=(--compact)
      read -r w m f b _ < <(run "$work/out" "${args[@]}")
      size[$n-$form]=$b
      echo "| $n | $form | $f | $b |" >>"$results"
    done
  done
  awk -v c1="${size[500-compact]}" -v c2="${size[1000-compact]}" -v d1="${size[500-default]}" -v d2="${size[1000-default]}" 'BEGIN {
    printf "\n1,000 / 500 versions: compact %.2f (target at most 2.3), default %.2f\n\n", c2 / c1, d2 / d1 }' >>"$results"
fi

cat "$results"
