#!/usr/bin/env bash
# Repositories shaped like ordinary Markdown wikis, most files without a header
# block, published with the full history; checks that no page of a file's
# latest version has an empty content area unless the file is empty.
#   pages  2,000 tiny pages in 50 folders, 400 commits
#   book   60 long chapters with tables and images, 300 commits
#   langs  a few large pages in 20 languages, 40 branches merged back
#   tables 300 pages opening with "# Title", with tables, em dashes written
#          "---", rules after paragraphs and "<!---" comments, 100 commits
#   front  300 pages with YAML front matter (quoted titles, lists), 100 commits
#   folders 60 folders with README.md or index.md pages linking each other
#          by folder ("[x](../sig07/)", "[y](sub)"), 120 commits
#   merges a README and its translations changed on 40 side branches merged
#          back (each branch changes one translation)
# Prints one line per shape: files, commits, pages written, wall seconds, peak
# RSS, and five counts that must be 0: latest pages with an empty content area
# or lost text (a marker word of the source missing from the page), pages
# showing front matter, titles taken from the file name although the file has
# one, local links that lead to a folder or nowhere, and history entries of
# commits that did not change the file against their first parent.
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
elif shape == "tables":
    def page(i, k):
        t = lambda n: "tok%dx%d" % (i, n)
        return ("# Table page %d\n\n%s %s\n\n| a | b |\n|---|---|\n| %s | %s |\n\n"
                "YAGNI---since %s, and so---%s.\n\nAbove the rule %s\n\n---\n\n"
                "After the rule %s <!--- a comment ---> %s\n\nkey: value %s\n\n%s\n") % (
            i, t(1), words(20), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9), words(10 + k % 7))
    names = ["t%02d/page%03d.md" % (i % 10, i) for i in range(300)]
    head = commit("main", {n: page(i, 0) for i, n in enumerate(names)})
    for c in range(99):
        i = rnd.randrange(300)
        head = commit("main", {names[i]: page(i, c + 1)}, [head])
elif shape == "front":
    def page(i, k):
        return ('---\ntitle: "Front page %d"\nlayout: doc\ntags:\n  - a\n  - b\n---\n\n'
                "tok%dx1 %s\n\n## Part\n\ntok%dx2 %s\n") % (i, i, words(30), i, words(5 + k % 9))
    names = ["f%02d/page%03d.md" % (i % 10, i) for i in range(300)]
    head = commit("main", {n: page(i, 0) for i, n in enumerate(names)})
    for c in range(99):
        i = rnd.randrange(300)
        head = commit("main", {names[i]: page(i, c + 1)}, [head])
elif shape == "folders":
    sigs = ["sig%02d" % i for i in range(60)]
    def readme(i, k):
        links = " ".join("[%s](../%s/)" % (sigs[j], sigs[j]) for j in rnd.sample(range(60), 5))
        return "# SIG %d\n\ntok%dx1 %s\n\n%s [notes](notes) [top](..)\n\n%s\n" % (
            i, i, links, words(20), words(3 + k % 5))
    state = {}
    for i, sig in enumerate(sigs):
        name = "README.md" if i % 4 else "index.md"
        state["%s/%s" % (sig, name)] = readme(i, 0)
        state["%s/notes/README.md" % sig] = "# Notes %d\n\ntok%dx2 [up](../) [sig](..)\n" % (i, i)
    state["README.md"] = "# Community\n\n" + " ".join("[%s](%s/)" % (s, s) for s in sigs) + "\n"
    head = commit("main", state)
    for c in range(119):
        i = rnd.randrange(60)
        head = commit("main", {"%s/%s" % (sigs[i], "README.md" if i % 4 else "index.md"): readme(i, c + 1)}, [head])
elif shape == "merges":
    langs = ["README.md"] + ["README-%s.md" % l for l in ["zh", "ja", "ko", "fr", "de", "es", "ru"]]
    def text(name, k):
        return "# %s\n\ntok%dx1 %s\n" % (name[:-3], langs.index(name), words(40 + k))
    head = commit("main", {n: text(n, 0) for n in langs})
    for b in range(40):
        lang = langs[1 + b % 7]
        side = commit("side%d" % b, {lang: text(lang, b + 1)}, [head])
        head = commit("main", {"README.md": text("README.md", b + 1)}, [head])
        head = commit("main", {lang: text(lang, b + 1)}, [head, side])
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

# Checks the site of shape repository $1 in $2; prints the five counts.
check() {
  python3 - "$1" "$2" <<'PY'
import html, os, re, subprocess, sys
repo, out = sys.argv[1], sys.argv[2]
git = lambda *a: subprocess.run(["git", "-C", repo, *a], capture_output=True, check=True).stdout
# The paths each commit changed against its first parent (a root commit: all).
changed, commit = {}, None
for line in git("log", "--diff-merges=first-parent", "--format=@%H", "--name-only", "-z", "HEAD").split(b"\0"):
    for part in line.split(b"\n"):
        if part.startswith(b"@"):
            commit = part[1:].decode()
            changed.setdefault(commit, set())
        elif part and commit:
            changed[commit].add(part.decode())
lost = front = named = links = history = 0
for path in git("ls-files", "-z", "*.md").decode().split("\0"):
    if not path:
        continue
    source = git("show", "HEAD:" + path).decode(errors="replace")
    page_path = os.path.join(out, path[:-3] + ".html")
    if not source.strip():
        continue  # an empty file has no page
    if not os.path.isfile(page_path):
        lost += 1
        print("missing page:", path, file=sys.stderr)
        continue
    page = open(page_path, encoding="utf-8").read()
    m = re.search(r'<div class="prose max-w-none[^"]*">(.*?)</div>\n {10}</div>', page, re.S)
    content = m.group(1) if m else ""
    heading = re.search(r'text-4xl[^>]*>(.*?)</h1>', page, re.S)
    heading = html.unescape(heading.group(1)) if heading else ""
    text = html.unescape(re.sub(r"<[^>]*>", " ", content))
    # Lost text: a marker word of the source that the page does not show.
    if not content.strip() or any(t not in text for t in re.findall(r"tok\d+x\d+", source)):
        lost += 1
        print("lost text:", path, file=sys.stderr)
    if re.search(r"\b(layout|tags|title):", text):
        front += 1
        print("front matter shown:", path, file=sys.stderr)
    # The title the file gives: front matter, header block, or opening heading.
    fm = re.match(r"---\n(.*?)\n---\n", source, re.S)
    hb = re.match(r"((?:[^\n]*:[^\n]*\n|[ \t]*\n)*)---[ \t]*\n", source)
    block = fm.group(1) if fm else (hb.group(1) if hb else None)
    if block is not None:
        t = re.search(r"^title:[ \t]*(.*?)[ \t]*$", block, re.M)
        title = t.group(1).strip("\"'") if t else None
    else:
        h = re.match(r"\s*# +(.*?)[ #]*\n", source)
        title = h.group(1) if h else None
    base = os.path.basename(path)[:-3]
    if title and title != base and heading == base:
        named += 1
        print("title from the file name:", path, file=sys.stderr)
    # Local links of the content that lead to a folder or to nothing.
    for href in re.findall(r'<a href="([^"]*)"', content):
        href = html.unescape(href)
        if re.match(r"[a-zA-Z][a-zA-Z0-9+.-]*:|//|#", href) or not href:
            continue
        target = href.split("#")[0].split("?")[0]
        full = os.path.join(out, target.lstrip("/")) if target.startswith("/") else os.path.join(os.path.dirname(page_path), target)
        if not os.path.isfile(full):
            links += 1
            print("broken link:", path, href, file=sys.stderr)
    # History entries of commits that did not change the file.
    for h in set(re.findall(r'_([0-9a-f]{40})\.html"', page)):
        if path not in changed.get(h, ()):
            history += 1
            print("history entry of an unchanging commit:", path, h, file=sys.stderr)
print(lost, front, named, links, history)
PY
}

printf '%-7s %6s %7s %6s %7s %7s %5s %4s %5s %5s %5s %7s\n' shape files commits pages seconds rss_mb empty lost front named links history
status=0
for shape in ${QUILLBOOK_SHAPES:-pages book langs tables front folders merges}; do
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
  read -r lost front named links history < <(check "$repo" "$out" 2>"$work/$shape.check")
  [ "$((empty + lost + front + named + links + history))" -eq 0 ] || status=1
  printf '%-7s %6d %7d %6d %7.2f %7.1f %5d %4d %5d %5d %5d %7d\n' "$shape" "$(git -C "$repo" ls-files | wc -l)" \
    "$(git -C "$repo" rev-list --count HEAD)" "$(find "$out" -name '*.html' | wc -l)" \
    "$(echo "$end - $start" | bc)" "$(echo "$(cat "$work/rss") / 1024" | bc -l)" \
    "$empty" "$lost" "$front" "$named" "$links" "$history"
done
exit $status
