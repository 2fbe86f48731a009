#!/usr/bin/env bash
# The reader's site against the program before it (versions linked, the
# current entries marked, search, the index page), on one preset's full history:
#   - run time, old and new, side by side (median of RUNS)
#   - page bytes, old and new: per page (mean) and in total
#   - the search index: bytes raw and gzip, and its share of the run's time
#   - the first search in headless Chromium: bytes fetched (gzip, as a server
#     would send them) and the time from the index's arrival to the first list
# and prints a Markdown table.
#
#   bench/reader-site.sh [WORKDIR]
#
# WORKDIR (default: a fresh temporary folder) keeps the repository and the old
# program between runs. Environment:
#   QUILLBOOK_BIN  the program (default: build/quillbook of this repository)
#   OLD_BIN        the program before (default: built in WORKDIR from commit OLD_COMMIT)
#   OLD_COMMIT     the commit the old program is built from (default: 1b91d6e)
#   SHARED_BENCH   the benchmark input scripts (default: ../shared/bench beside the repository)
#   PRESET         the preset of make-wiki-repo (default: medium)
#   RUNS           timed runs per program, and first searches (default: 3)
#   SEARCH_BENCH_BIN  the driver that times the index (default: search_bench beside QUILLBOOK_BIN)
# Needs git, python3, gzip, cmake and ninja (for the old program), node and
# chromium with tests/browser's playwright-core (tests/suites/browser.sh installs it).
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUILLBOOK_BIN:-$repo_root/build/quillbook}
bench_bin=${SEARCH_BENCH_BIN:-$(dirname "$bin")/search_bench}
shared=${SHARED_BENCH:-$repo_root/../shared/bench}
old_commit=${OLD_COMMIT:-1b91d6e}
preset=${PRESET:-medium}
runs=${RUNS:-3}
work=${1:-$(mktemp -d -t quillbook-reader.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
cores=$(nproc)

die() { echo "reader-site.sh: $*" >&2; exit 1; }
[ -x "$bin" ] || die "no program at $bin (build it, or set QUILLBOOK_BIN)"
[ -x "$bench_bin" ] || die "no $bench_bin (build the tree with its bench targets)"
[ -x "$shared/make-wiki-repo" ] || die "no benchmark scripts at $shared (set SHARED_BENCH)"
chromium=$(command -v chromium || command -v chromium-browser) || die "chromium is not installed"
[ -d "$repo_root/tests/browser/node_modules/playwright-core" ] || die "run tests/suites/browser.sh once to install playwright-core"

repo=$work/repos/$preset
if [ ! -d "$repo/.git" ]; then
  mkdir -p "$work/repos"
  "$shared/make-wiki-repo" "$repo" --force --preset "$preset" >"$work/repos/$preset.log"
fi

old=${OLD_BIN:-}
if [ -z "$old" ]; then
  old=$work/old/build/quillbook
  if [ ! -x "$old" ]; then
    echo "building the old program from $old_commit" >&2
    rm -rf "$work/old" && mkdir -p "$work/old"
    git -C "$repo_root" archive "$old_commit" | tar -x -C "$work/old"
    cmake -S "$work/old" -B "$work/old/build" -G Ninja -DQUILLBOOK_TESTS=OFF >/dev/null
    cmake --build "$work/old/build" --target quillbook >/dev/null
  fi
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# once NAME BIN: one full-history run into WORKDIR/out-NAME; prints its seconds.
once() {
  local name=$1 program=$2 s e
  rm -rf "$work/out-$name"
  s=$(date +%s.%N)
  (cd "$work" && "$program" --path "$repo" --out "out-$name" >/dev/null 2>"$work/err-$name.txt") || {
    tail -5 "$work/err-$name.txt" >&2
    die "the $name program failed"
  }
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
}

# pages DIR: sets count (page files N_H.html) and total (their bytes).
pages() {
  read -r count total < <(find "$1" -type f -name '*_*.html' -printf '%s\n' |
    awk '{ n++; s += $1 } END { printf "%d %.0f\n", n, s }')
}

echo "timing $runs runs each, alternating, of the old and the new program on $preset's full history ($cores cores)" >&2
# Alternating, so that a change in the machine's load falls on both alike.
old_walls=() new_walls=()
for ((r = 0; r < runs; r++)); do
  old_walls+=("$(once old "$old")")
  new_walls+=("$(once new "$bin")")
done
old_wall=$(printf '%s\n' "${old_walls[@]}" | median)
new_wall=$(printf '%s\n' "${new_walls[@]}" | median)
old_min=$(printf '%s\n' "${old_walls[@]}" | sort -g | head -1)
new_min=$(printf '%s\n' "${new_walls[@]}" | sort -g | head -1)
pages "$work/out-old"; old_pages=$count; old_bytes=$total
pages "$work/out-new"; new_pages=$count; new_bytes=$total
[ "$old_pages" = "$new_pages" ] || die "the programs wrote $old_pages and $new_pages pages"

# The search index's files together, each compressed on its own as a server sends it.
read -r index_raw index_gz < <(python3 - "$work/out-new/search-index" <<'PY'
import gzip, os, sys
raw = gz = 0
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        data = open(os.path.join(folder, name), "rb").read()
        raw += len(data)
        gz += len(gzip.compress(data, 6))
print(raw, gz)
PY
)
lib_raw=$(wc -c <"$work/out-new/search.js")
lib_gz=$(gzip -6 -c "$work/out-new/search.js" | wc -c)
read -r searched extract add json < <("$bench_bin" "$repo" |
  sed -E 's/pages=([0-9]+) worker_ms=([0-9.]+) add_ms=([0-9.]+) json_ms=([0-9.]+).*/\1 \2 \3 \4/')

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 "$port" --directory "$work/out-new" >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
  sleep 0.1
done
# The page the search starts from: the menu's first entry, as a page at the top shows it.
first=$(python3 - "$work/out-new" <<'PY'
import glob, os, re, sys
page = sorted(p for p in glob.glob(os.path.join(sys.argv[1], "*_*.html")) if not os.path.islink(p))[0]
print(re.search(r'<li><a href="(/[^"]*)" class="block', open(page, encoding="utf-8").read()).group(1))
PY
)
browser=$(node "$repo_root/bench/search-browser.mjs" "http://127.0.0.1:$port" "$chromium" "$first" "$runs")
field() { sed -E "s/.*(^| )$1=([^ ]*).*/\\2/" <<<"$browser"; }

awk -v ow="$old_wall" -v nw="$new_wall" -v om="$old_min" -v nm="$new_min" -v n="$new_pages" -v ob="$old_bytes" -v nb="$new_bytes" \
    -v ir="$index_raw" -v ig="$index_gz" -v lr="$lib_raw" -v lg="$lib_gz" -v sp="$searched" \
    -v ex="$extract" -v ad="$add" -v js="$json" -v cores="$cores" -v preset="$preset" -v runs="$runs" \
    -v tr="$(field transfer_raw)" -v tg="$(field transfer_gzip)" -v ai="$(field after_key_ms)" \
    -v ff="$(field from_focus_ms)" -v word="$(field word)" -v hits="$(field status)" 'BEGIN {
  printf "\n%s preset, full history: %d pages, %d cores, medians of %d runs\n\n", preset, n, cores, runs
  printf "| measure | before | after | ratio |\n|---|---|---|---|\n"
  printf "| run time, full history (median) | %.2f s | %.2f s | %.2f |\n", ow, nw, nw / ow
  printf "| run time, full history (fastest) | %.2f s | %.2f s | %.2f |\n", om, nm, nm / om
  printf "| page bytes, per page (mean) | %.0f | %.0f | %.2f |\n", ob / n, nb / n, nb / ob
  printf "| page bytes, total | %.1f MB | %.1f MB | %.2f |\n", ob / 1e6, nb / 1e6, nb / ob
  printf "\n| search | value |\n|---|---|\n"
  printf "| pages in the index | %d |\n", sp
  printf "| search-index/ (all its files), raw / gzip -6 | %.0f KB / %.0f KB |\n", ir / 1e3, ig / 1e3
  printf "| search.js, raw / gzip -6 | %.1f KB / %.1f KB |\n", lr / 1e3, lg / 1e3
  printf "| first search: fetched, raw / gzip -6 | %.0f KB / %.0f KB (bound 1 MB) |\n", tr / 1e3, tg / 1e3
  printf "| first search: last key to first list (\"%s\", %s) | %.0f ms (bound 300 ms) |\n", word, hits, ai
  printf "| first search: box focused to first list (loopback) | %.0f ms |\n", ff
  printf "| index work: text and words %.0f ms (on the workers), merging %.0f ms, serialising %.0f ms (writer) | |\n", ex, ad, js
  w = (ex / cores + ad + js) / 1e3
  printf "| index share of the run: (workers / cores + merging + serialising) / run time | %.1f %% (all on one thread: %.1f %%; bound 10 %%) |\n", 100 * w / nw, 100 * (ex + ad + js) / 1e3 / nw
}'
