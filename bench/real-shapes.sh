#!/usr/bin/env bash
# Repositories shaped like ordinary Markdown wikis, most files without a header
# block, published with the full history; checks that no page of a file's
# latest version has an empty content area unless the file is empty.
#   pages  2,000 tiny pages in 50 folders, 400 commits
#   book   60 long chapters with tables and images, 300 commits
#   langs  a few large pages in 20 languages, 40 branches merged back
# Prints one line per shape: files, commits, pages written, wall seconds, peak
# RSS, and the number of latest pages with an empty content area (must be 0).
#
#   bench/real-shapes.sh [WORKDIR]
#
# WORKDIR (default: a fresh temporary folder) keeps the repositories between
# runs. QUILLBOOK_BIN: the program (default: build/quillbook of this repository).
set -euo pipefail

repo_root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUILLBOOK_BIN:-$repo_root/build/quillbook}
work=${1:-$(mktemp -d)}
mkdir -p "$work"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

# Writes a git fast-import stream for shape $1 on standard output.
generate() {
  python3 - "$1" <<'PY'
import random, sys
shape = sys.argv[1]
rnd = random.Random(7)
out = sys.stdout.buffer
mark = 0
def blob(data):
    global mark
    mark += 1
    b = data.encode()
    out.write(b"blob\nmark :%d\ndata %d\n" % (mark, len(b)) + b + b"\n")
    return mark
def words(n):
    return " ".join(rnd.choice(["alpha", "beta", "gamma", "delta", "code", "wiki", "note", "page"]) for _ in range(n))
commit_no = 0
def commit(branch, files, parents=(), deletes=()):
    global mark, commit_no
    commit_no += 1
    marks = {path: blob(text) for path, text in files.items()}
    mark += 1
    msg = b"change %d\n" % commit_no
    out.write(b"commit refs/heads/%s\nmark :%d\n" % (branch.encode(), mark))
    out.write(b"author A U Thor <a@example.org> %d +0000\n" % (1600000000 + commit_no * 60))
    out.write(b"committer A U Thor <a@example.org> %d +0000\n" % (1600000000 + commit_no * 60))
    out.write(b"data %d\n%s" % (len(msg), msg))
    for i, p in enumerate(parents):
        out.write(b"%s :%d\n" % (b"from" if i == 0 else b"merge", p))
    for path, m in marks.items():
        out.write(b"M 100644 :%d %s\n" % (m, path.encode()))
    for path in deletes:
        out.write(b"D %s\n" % path.encode())
    out.write(b"\n")
    return mark

if shape == "pages":
    names = ["f%02d/page%04d.md" % (i % 50, i) for i in range(2000)]
    state = {n: "# %s\n\n%s\n" % (n, words(12)) for n in names}
    state["f00/empty.md"] = ""
    state["f01/with-header.md"] = "title: Kept\n---\nBody.\n"
    head = commit("main", state)
    for c in range(399):
        change = {n: "# %s\n\n%s\n" % (n, words(rnd.randint(3, 30))) for n in rnd.sample(names, 5)}
        head = commit("main", change, [head])
elif shape == "book":
    def chapter(i):
        parts = ["# Chapter %d\n" % i]
        for s in range(40):
            parts.append("## Section %d.%d\n\n%s\n\n" % (i, s, words(120)))
            if s % 5 == 0:
                parts.append("| a | b | c |\n|---|:-:|--:|\n" + "".join("| %d | %s | %d |\n" % (r, words(2), r * r) for r in range(8)))
                parts.append("\n![figure %d](img/fig%d.png)\n\n```\ncode %d\n```\n" % (s, s, s))
        return "".join(parts)
    state = {"ch%02d.md" % i: chapter(i) for i in range(60)}
    state["README.md"] = "title: Book\norder: 1\n---\nThe book.\n"
    for i in range(10):
        state["img/fig%d.png" % i] = "PNG%d" % i
    head = commit("main", state)
    for c in range(299):
        n = "ch%02d.md" % rnd.randrange(60)
        head = commit("main", {n: chapter(rnd.randrange(1000))}, [head])
else:
    langs = ["l%02d" % i for i in range(20)]
    def page(lang, k):
        return "# %s page %d\n\n" % (lang, k) + "\n\n".join(words(200) for _ in range(30)) + "\n"
    state = {"%s/page%d.md" % (l, k): page(l, k) for l in langs for k in range(3)}
    head = commit("main", state)
    for b in range(40):
        lang = langs[b % 20]
        side = commit("side%d" % b, {"%s/page%d.md" % (lang, b % 3): page(lang, b)}, [head])
        head = commit("main", {"%s/page%d.md" % (langs[(b + 7) % 20], 1): page("x", b)}, [head])
        head = commit("main", {}, [head, side])
out.write(b"reset refs/heads/main\nfrom :%d\n\n" % head)
PY
}

printf '%-6s %7s %8s %7s %8s %9s %6s\n' shape files commits pages seconds rss_mb empty
status=0
for shape in pages book langs; do
  repo="$work/$shape"
  if [ ! -d "$repo/.git" ]; then
    git init -q -b main "$repo"
    generate "$shape" | git -C "$repo" fast-import --quiet
    git -C "$repo" checkout -q main
  fi
  out="$work/$shape-out"
  rm -rf "$out"
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$bin" --path "$repo" --out "$out" >/dev/null 2>"$work/$shape.log"
  end=$(date +%s.%N)
  empty=0
  # The latest page of each Markdown file of HEAD is <name>.html.
  while IFS= read -r file; do
    [ -s "$repo/$file" ] || continue  # a file that was always empty has no page
    page="$out/${file%.md}.html"
    if [ ! -f "$page" ]; then
      echo "missing page for $file" >&2
      empty=$((empty + 1))
      continue
    fi
    if grep -Eq '<div class="prose max-w-none[^"]*"></div>' "$page"; then
      echo "empty content area: $file" >&2
      empty=$((empty + 1))
    fi
  done < <(git -C "$repo" ls-files '*.md')
  [ "$empty" -eq 0 ] || status=1
  printf '%-6s %7d %8d %7d %8.2f %9.1f %6d\n' "$shape" "$(git -C "$repo" ls-files | wc -l)" \
    "$(git -C "$repo" rev-list --count HEAD)" "$(find "$out" -name '*.html' | wc -l)" \
    "$(echo "$end - $start" | bc)" "$(echo "$(cat "$work/rss") / 1024" | bc -l)" "$empty"
done
exit $status
