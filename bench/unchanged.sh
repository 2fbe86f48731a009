#!/usr/bin/env bash
# Reruns over the program's own site, in both page forms, on the medium preset:
#   - a first run into an empty folder and a rerun on the unchanged repository,
#     in alternating pairs: wall times, and how many entries the rerun wrote
#     and left unchanged (the run's last INF line);
#   - one new commit that changes one page, then a rerun: how many entries it
#     wrote, beside the files of the output.
# Prints a Markdown table.
#
#   bench/unchanged.sh [WORKDIR]
#
# WORKDIR (default: a fresh temporary folder) holds the repository (a clone
# of the medium preset, kept), the output and results-unchanged.md.
# Environment: QUILLBOOK_BIN (default build/quillbook), SHARED_BENCH (default
# ../shared/bench beside the repository), RUNS (pairs, default 3).
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUILLBOOK_BIN:-$repo_root/build/quillbook}
shared=${SHARED_BENCH:-$repo_root/../shared/bench}
runs=${RUNS:-3}
work=${1:-$(mktemp -d /tmp/quillbook-unchanged.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
results=$work/results-unchanged.md
out=$work/out

[ -x "$bin" ] || { echo "unchanged.sh: no program at $bin" >&2; exit 1; }
medium=$work/repos/medium
[ -d "$medium/.git" ] || { mkdir -p "$work/repos"; "$shared/make-wiki-repo" "$medium" --preset medium >/dev/null; }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# generate REPO ARGS...: one run into $out; prints "wall written unchanged".
generate() {
  local repo=$1
  shift
  local start end
  start=$(date +%s.%N)
  NO_COLOR=1 "$bin" --path "$repo" --out "$out" "$@" >/dev/null 2>"$work/stderr.txt" || {
    tail -5 "$work/stderr.txt" >&2
    exit 1
  }
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" '
    /INF Wrote the out folder/ { for (i = 1; i <= NF; i++) { if ($i ~ /^written=/) w = substr($i, 9); if ($i ~ /^unchanged=/) u = substr($i, 11) } }
    END { printf "%.2f %s %s\n", e - s, w, u }' "$work/stderr.txt"
}

{
  echo "# Reruns over the program's own site"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $bin, medium preset, $runs alternating pairs"
  echo
  echo "| form | first run s | rerun s | rerun / first | rerun: written | rerun: unchanged | one commit: written | files |"
  echo "|---|---|---|---|---|---|---|---|"
} >"$results"

for form in default compact; do
  args=()
  [ $form = compact ] && args=(--compact)
  firsts=() reruns=()
  for ((r = 0; r < runs; r++)); do
    rm -rf "$out"
    read -r w _ _ < <(generate "$medium" "${args[@]}")
    firsts+=("$w")
    read -r w written unchanged < <(generate "$medium" "${args[@]}")
    reruns+=("$w")
  done
  first=$(printf '%s\n' "${firsts[@]}" | median)
  rerun=$(printf '%s\n' "${reruns[@]}" | median)
  # One new commit to one page, in a clone (the preset stays as made): a
  # site of the clone as it was, then the commit and a rerun.
  clone=$work/repos/medium-$form
  rm -rf "$clone" "$out"
  git clone -q "$medium" "$clone"
  generate "$clone" "${args[@]}" >/dev/null
  page=$(git -C "$clone" -c core.quotePath=false ls-files '*.md' | sed -n 1p)
  printf '\nOne more line.\n' >>"$clone/$page"
  git -C "$clone" -c user.name=Bench -c user.email=bench@example.org commit -qam "Change one page"
  read -r _ one _ < <(generate "$clone" "${args[@]}")
  files=$(find "$out" -type f -o -type l | wc -l)
  awk -v f="$form" -v a="$first" -v b="$rerun" -v w="$written" -v u="$unchanged" -v o="$one" -v n="$files" 'BEGIN {
    printf "| %s | %s | %s | %.2f | %s | %s | %s (%.2f %%) | %s |\n", f, a, b, b / a, w, u, o, 100 * o / n, n }' >>"$results"
  rm -rf "$out" "$clone"
done

cat "$results"
