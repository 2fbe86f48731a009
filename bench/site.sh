#!/usr/bin/env bash
# Site generation speed, side by side in one go:
#   history  quillbook on the full history, QUILLBOOK_JOBS=1 and all cores, and
#            the raw-write floor writing as many files and bytes as quillbook did
#   current  Hugo on the current state (menu cached; all cores and GOMAXPROCS=1)
#            beside `quillbook --no-git` on a folder holding the same state
#   growth   quillbook (all cores) on the medium preset with twice the commits
#            and with twice the files
# (The large preset's full history is left out: about 70,700 pages and 55 GB.)
# and prints pages per second, MB written per second, peak RSS and every ratio
# to the targets as a Markdown table.
#
#   bench/site.sh [WORKDIR]
#
# WORKDIR (default: a fresh temporary folder) holds the generated repositories
# (kept and reused between runs), the outputs (removed after each measurement)
# and results.md. Environment:
#   QUILLBOOK_BIN   the program (default: build/quillbook of this repository)
#   SHARED_BENCH    the benchmark input scripts (default: ../shared/bench beside the repository)
#   SECTIONS        which sections to run (default: "history current growth")
#   HISTORY_PRESETS presets of the history section (default: "small medium")
#   CURRENT_PRESETS presets of the current section (default: "medium large")
#   RUNS            timed runs per measurement; the median wall time counts (default: 1)
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUILLBOOK_BIN:-$repo_root/build/quillbook}
shared=${SHARED_BENCH:-$repo_root/../shared/bench}
sections=${SECTIONS:-history current growth}
history_presets=${HISTORY_PRESETS:-small medium}
current_presets=${CURRENT_PRESETS:-medium large}
runs=${RUNS:-1}
work=${1:-$(mktemp -d /tmp/quillbook-bench.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
cores=$(nproc)

[ -x "$bin" ] || { echo "site.sh: no program at $bin (build it, or set QUILLBOOK_BIN)" >&2; exit 1; }
[ -x "$shared/make-wiki-repo" ] || { echo "site.sh: no benchmark scripts at $shared (set SHARED_BENCH)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "site.sh: needs GNU time (/usr/bin/time, Debian package time)" >&2; exit 1; }
if [[ " $sections " == *" current "* ]] && ! command -v hugo >/dev/null; then
  echo "site.sh: installing hugo" >&2
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq hugo >/dev/null
fi

results=$work/results.md
rows=$work/rows.txt
: >"$rows"

# --- helpers ---------------------------------------------------------------

# repo NAME ARGS...: the wiki repository NAME in the work folder, made once.
repo() {
  local name=$1
  shift
  if [ ! -d "$work/repos/$name/.git" ]; then
    echo "making repository $name ($*)" >&2
    mkdir -p "$work/repos"
    "$shared/make-wiki-repo" "$work/repos/$name" --force "$@" >"$work/repos/$name.log"
  fi
  echo "$work/repos/$name"
}

# current_state REPO: a folder with HEAD's files and no .git, made once.
current_state() {
  local dir=$1.current
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir"
    git -C "$1" archive HEAD | tar -x -C "$dir"
  fi
  echo "$dir"
}

# median of the numbers on stdin
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# timed OUT CMD...: runs CMD RUNS times with OUT removed before each run (not
# timed); sets wall (median seconds), rss_mb (largest peak RSS), cpu (user+sys
# of the median run's kind: the largest seen), and leaves the last run's output.
timed() {
  local out=$1
  shift
  local walls=() rss=0 cpu_s=0 t r
  for ((r = 0; r < runs; r++)); do
    rm -rf "$out"
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
      echo "site.sh: failed: $*" >&2
      tail -5 "$work/stderr.txt" >&2
      exit 1
    }
    t=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
    walls+=("$t")
    local kb c
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    c=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt")
    if ((kb > rss)); then rss=$kb; fi
    cpu_s=$(awk -v a="$cpu_s" -v b="$c" 'BEGIN { print (b > a ? b : a) }')
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  rss_mb=$(awk -v k="$rss" 'BEGIN { printf "%.0f", k / 1024 }')
  cpu=$cpu_s
}

# tree OUT: sets files, bytes, links, folders of the output tree OUT.
tree() {
  files=$(find "$1" -type f | wc -l)
  bytes=$(find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
  links=$(find "$1" -type l | wc -l)
  folders=$(find "$1" -mindepth 1 -type d | wc -l)
}

# row NAME PAGES: one result row from wall, rss_mb, cpu, bytes.
row() {
  local name=$1 pages=$2
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$pages" "$bytes" "$wall" "$cpu" "$rss_mb" >>"$rows"
  awk -v n="$name" -v p="$pages" -v b="$bytes" -v w="$wall" -v r="$rss_mb" 'BEGIN {
    printf "  %-34s %7d pages %9.1f MB %7.2f s  %8.0f pages/s %7.0f MB/s  %5d MB RSS\n",
           n, p, b / 1e6, w, (w > 0 ? p / w : 0), (w > 0 ? b / 1e6 / w : 0), r }' >&2
}

# value NAME COLUMN: a column of a recorded row (2 pages, 3 bytes, 4 wall, 5 cpu, 6 rss).
value() { awk -F'\t' -v n="$1" -v c="$2" '$1 == n { print $c }' "$rows"; }

# floor NAME TREEFILE: the raw-write floor for the files, bytes, links and
# folders recorded in TREEFILE, RUNS times (median of its own timing of
# folders, files and links; its start-up left out).
floor() {
  local name=$1 f b l d out=$work/out/floor walls=() r
  read -r f b l d <"$2"
  for ((r = 0; r < runs; r++)); do
    rm -rf "$out"
    "$shared/write-floor" "$out" --files "$f" --size $((b / f)) --links "$l" --folders "$d" >"$work/floor.txt"
    walls+=("$(awk '/^seconds:/ { for (i = 2; i <= NF; i++) if ($i ~ /^total_without_rm=/) { sub(/.*=/, "", $i); print $i } }' "$work/floor.txt")")
    rm -rf "$out"
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  bytes=$(((b / f) * f))
  cpu=""
  rss_mb=0
  row "$name" "$f"
}

# quillbook NAME PATH [ARGS]: one quillbook measurement with all cores and one with QUILLBOOK_JOBS=1.
quillbook_pair() {
  local name=$1 path=$2
  shift 2
  local out=$work/out/$name
  for jobs in 1 all; do
    if [ "$jobs" = 1 ]; then
      timed "$out" env QUILLBOOK_JOBS=1 "$bin" --path "$path" --out "$out" "$@"
    else
      timed "$out" env -u QUILLBOOK_JOBS "$bin" --path "$path" --out "$out" "$@"
    fi
    local pages
    pages=$(wc -l <"$work/stdout.txt")
    tree "$out"
    row "$name quillbook jobs=$jobs" "$pages"
    if [ "$jobs" = all ]; then
      echo "$files $bytes $links $folders" >"$work/tree-$name.txt"
    fi
    rm -rf "$out"
  done
}

# --- sections --------------------------------------------------------------

if [[ " $sections " == *" history "* ]]; then
  echo "history: quillbook on the full history, and the raw-write floor" >&2
  for preset in $history_presets; do
    r=$(repo "$preset" --preset "$preset")
    quillbook_pair "$preset history" "$r"
    floor "$preset history write floor" "$work/tree-$preset history.txt"
  done
fi

if [[ " $sections " == *" current "* ]]; then
  echo "current: Hugo (menu cached) and quillbook --no-git on the current state" >&2
  for preset in $current_presets; do
    r=$(repo "$preset" --preset "$preset")
    site=$work/hugo-$preset
    [ -d "$site" ] || "$shared/make-hugo-site" "$r" "$site" --menu cached >/dev/null
    out=$work/out/hugo
    for procs in all 1; do
      if [ "$procs" = 1 ]; then
        timed "$out" env GOMAXPROCS=1 hugo --quiet -s "$site" -d "$out"
      else
        timed "$out" env -u GOMAXPROCS hugo --quiet -s "$site" -d "$out"
      fi
      tree "$out"
      row "$preset current hugo GOMAXPROCS=$procs" "$(find "$out" -name '*.html' | wc -l)"
      rm -rf "$out"
    done
    quillbook_pair "$preset current" "$(current_state "$r")" --no-git
  done
fi

if [[ " $sections " == *" growth "* ]]; then
  echo "growth: the medium preset, with twice its commits and with twice its files" >&2
  base=(--files 1000 --commits 5000 --merges 60 --binaries 20 --large-binaries 1)
  for variant in "medium:" "medium-2c:--commits 10000 --merges 120" "medium-2f:--files 2000 --binaries 40 --large-binaries 2"; do
    name=${variant%%:*}
    # shellcheck disable=SC2206
    extra=(${variant#*:})
    r=$(repo "$name" "${base[@]}" "${extra[@]}")
    out=$work/out/$name
    timed "$out" env -u QUILLBOOK_JOBS "$bin" --path "$r" --out "$out"
    tree "$out"
    row "$name growth quillbook jobs=all" "$(wc -l <"$work/stdout.txt")"
    echo "$files $bytes $links $folders" >"$work/tree-$name growth.txt"
    rm -rf "$out"
    # Past a few GB the kernel's dirty-page limit makes writing itself slower:
    # the floor for the same files shows how much.
    floor "$name growth write floor" "$work/tree-$name growth.txt"
  done
fi

# --- report ----------------------------------------------------------------

{
  echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC'); nproc: $cores; CPU: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
  echo "Program: $("$bin" --help >/dev/null 2>&1 && echo quillbook) $(git -C "$repo_root" rev-parse --short HEAD 2>/dev/null || true); Hugo: $(hugo version 2>/dev/null | awk '{ print $2 }'); runs per measurement: $runs (median wall time)"
  echo
  echo "| run | pages | MB written | wall s | CPU s | pages/s | MB/s | ms/page | peak RSS MB |"
  echo "|---|---|---|---|---|---|---|---|---|"
  awk -F'\t' '{
    p = $2; mb = $3 / 1e6; w = $4
    printf "| %s | %d | %.1f | %.2f | %s | %.0f | %.0f | %.3f | %s |\n",
           $1, p, mb, w, ($5 == "" ? "-" : sprintf("%.2f", $5)), (w > 0 ? p / w : 0), (w > 0 ? mb / w : 0),
           (p > 0 ? w / p * 1000 : 0), ($6 > 0 ? $6 : "-")
  }' "$rows"
  echo
  echo "| target | measured | limit | met |"
  echo "|---|---|---|---|"
  # ratio LABEL A B LIMIT: A / B against LIMIT (met when at most LIMIT; "-": no limit).
  ratio() {
    [ -n "$2" ] && [ -n "$3" ] || return 0
    awk -v l="$1" -v a="$2" -v b="$3" -v m="$4" 'BEGIN {
      r = (b > 0 ? a / b : 0)
      if (m == "-") printf "| %s | %.2f | - | - |\n", l, r
      else printf "| %s | %.2f | <= %s | %s |\n", l, r, m, (r <= m + 0 ? "yes" : "no") }'
  }
  per_page() { awk -v w="$(value "$1" 4)" -v p="$(value "$1" 2)" 'BEGIN { if (p > 0) print w / p }'; }
  if [[ " $sections " == *" history "* ]]; then
    for preset in $history_presets; do
      # The targets are set on the medium preset; the others are shown for comparison.
      limit=2
      [ "$preset" = medium ] || limit="-"
      ratio "$preset history: wall all cores / write floor" "$(value "$preset history quillbook jobs=all" 4)" "$(value "$preset history write floor" 4)" "$limit"
      ratio "$preset history: wall jobs=1 / write floor" "$(value "$preset history quillbook jobs=1" 4)" "$(value "$preset history write floor" 4)" "-"
      j1=$(value "$preset history quillbook jobs=1" 4)
      jn=$(value "$preset history quillbook jobs=all" 4)
      awk -v l="$preset history: speed-up jobs=1 / all cores" -v a="$j1" -v b="$jn" -v c="$cores" -v t="$limit" 'BEGIN {
        s = (b > 0 ? a / b : 0); m = 0.6 * (c < 8 ? c : 8)
        if (t == "-") printf "| %s | %.2f | - | - |\n", l, s
        else printf "| %s | %.2f | >= %.1f | %s |\n", l, s, m, (s >= m ? "yes" : "no") }'
    done
  fi
  if [[ " $sections " == *" current "* ]]; then
    for preset in $current_presets; do
      q=$(per_page "$preset current quillbook jobs=all")
      h=$(per_page "$preset current hugo GOMAXPROCS=all")
      ratio "$preset current: ms/page all cores / Hugo all cores" "$q" "$h" 1
      ratio "$preset current: same, stretch" "$q" "$h" 0.5
      q=$(per_page "$preset current quillbook jobs=1")
      h=$(per_page "$preset current hugo GOMAXPROCS=1")
      ratio "$preset current: ms/page jobs=1 / Hugo GOMAXPROCS=1" "$q" "$h" 1
      ratio "$preset current: same, stretch" "$q" "$h" 0.5
    done
  fi
  if [[ " $sections " == *" growth "* ]]; then
    ratio "growth: wall, twice the commits / medium" "$(value "medium-2c growth quillbook jobs=all" 4)" "$(value "medium growth quillbook jobs=all" 4)" 2
    ratio "growth: ms/page, twice the files / medium" "$(per_page "medium-2f growth quillbook jobs=all")" "$(per_page "medium growth quillbook jobs=all")" 2
    ratio "growth, write floor: wall, twice the commits / medium" "$(value "medium-2c growth write floor" 4)" "$(value "medium growth write floor" 4)" "-"
    ratio "growth, write floor: ms/file, twice the files / medium" "$(per_page "medium-2f growth write floor")" "$(per_page "medium growth write floor")" "-"
  fi
  awk -F'\t' '$1 ~ /quillbook/ { n++; if ($6 < 150) ok++; if ($6 > m) { m = $6; w = $1 } } END {
    if (n > 0) printf "| peak RSS under 150 MB: %d of %d quillbook runs; largest %d MB (%s) | %d MB | < 150 MB | %s |\n",
                      ok, n, m, w, m, (ok == n ? "yes" : "no") }' "$rows"
} >"$results"
cat "$results"
echo "results: $results" >&2
