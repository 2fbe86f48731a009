#!/usr/bin/env bash
# Link check over whole sites: in every page, every local href of the head
# (stylesheet, canonical page), the menu, the history entries, the
# older-version notice, the link of "Änderungen" to the version before, the
# links to the pages before and after and the list
# of the newest changes resolves to a file of the output, and so does every
# link of the Atom feed, and every content link that names a Markdown file of the
# content (written "x.md", published "x.html") resolves too. No local content
# link still ends in ".md". A content link whose Markdown file never existed
# is the author's and is only counted. Section links: every heading's link to
# itself and every entry of "Auf dieser Seite" names an id of its page, and
# every section a search result links (the index's page records) names an id
# of that page; a content link to a section of its own page or another one
# that names no id there is the author's.
#
# Sites: the demo (scripts/demo) and a full-history site of the small preset
# of the shared benchmark scripts, each in both page forms (with --compact the
# menu's links stand in menu.js and menu.html, a file's history in its plain
# history page) (SHARED_BENCH, default ../shared/bench
# beside the repository; skipped with a message when they are absent), and the
# demo read with --no-git (one version a file: no changes, no list of them).
# Needs a built tree in build/ (or QUILLBOOK_BIN), git and python3.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo_root=$(pwd)

fail() { echo "link check: $*" >&2; exit 1; }
BIN=${QUILLBOOK_BIN:-build/quillbook}
[ -x "$BIN" ] || fail "no program at $BIN (build first)"
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
shared=${SHARED_BENCH:-$repo_root/../shared/bench}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# check SITE REPO NAME [REQUIRED]: the links of every page of SITE, whose content is the Git
# repository REPO; REQUIRED names the kinds of links the site must have (default: all).
check() {
  python3 - "$1" "$2" "$3" "${4:-head history changes pager content anchors sections search recent feed}" <<'PY'
import html, json, os, posixpath, re, subprocess, sys, urllib.parse

site, repo, name, required = sys.argv[1:5]
# Every path the content ever had: its Markdown files are those with a page.
names = subprocess.run(["git", "-C", repo, "-c", "core.quotePath=false", "log", "--all", "-z",
                        "--name-only", "--format="], check=True, capture_output=True).stdout
markdown = {p for p in names.decode("utf-8", "surrogateescape").split("\0") if p.strip("\n").endswith(".md")}
markdown = {p.strip("\n") for p in markdown}

HREF = re.compile(r'href="([^"]*)"')
# The parts of a page by the layout's own markers: (kind, start, end).
PARTS = [("menu", '<aside id="sidebar"', "</aside>"),
         ("history", '<div id="history"', '<div id="aenderungen"'),
         # The link of "Änderungen" to the version before.
         ("changes", '<div id="aenderungen"', '<nav id="pager"'),
         ("notice", '<p id="version-notice"', "</p>"),
         ("content", '<div id="inhalt"', '<div id="history"'),
         ("pager", '<nav id="pager"', "</nav>"),
         ("head", "<head>", "</head>"),
         # The page of the newest changes at the top.
         ("recent", '<ol id="changes"', "</ol>"),
         # The compact form's plain pages.
         ("menu", '<h1 class="text-xl font-bold mb-4">Wiki-Men\u00fc</h1>', "</nav>"),
         ("history", '<ul id="history-list"', "</ul>")]

def part(page, start, end):
    at = page.find(start)
    if at < 0:
        return ""
    stop = page.find(end, at)
    return page[at:stop if stop >= 0 else len(page)]

def local_path(href, folder):
    """The output path a local href names, or None for another site, a scheme or a fragment alone."""
    url = urllib.parse.urlsplit(html.unescape(href))
    if url.scheme or url.netloc or not url.path:
        return None
    path = urllib.parse.unquote(url.path, errors="surrogateescape")
    joined = path.lstrip("/") if path.startswith("/") else posixpath.join(folder, path)
    return posixpath.normpath(joined) if joined else "."

ID = re.compile(r'\sid="([^"]*)"')
ANCHOR = re.compile(r'<a class="anchor" href="#([^"]*)"')
ids_of = {}
def ids(path):
    if path not in ids_of:
        text = open(os.path.join(site, path), encoding="utf-8", errors="surrogateescape").read()
        ids_of[path] = {html.unescape(i) for i in ID.findall(text)}
    return ids_of[path]

def fragment(href):
    return urllib.parse.unquote(urllib.parse.urlsplit(html.unescape(href)).fragment, errors="surrogateescape")

def resolves(path):
    if path.startswith("../") or path == "..":
        return False
    return os.path.isfile(os.path.join(site, path))

pages, checked, broken, authors = 0, {k: 0 for k, _, _ in PARTS}, [], 0
checked["anchors"] = checked["sections"] = checked["search"] = 0
MENU_SCRIPT = re.compile(r"menu(-[1-9][0-9]*)?\.js")
for root, dirs, files in os.walk(site):
    for f in files:
        full = os.path.join(root, f)
        if root == site and MENU_SCRIPT.fullmatch(f) and not os.path.islink(full):
            # The compact form's menu script: its pieces hold the menu's links.
            for href in HREF.findall(open(full, encoding="utf-8", errors="surrogateescape").read()):
                path = local_path(href, "")
                if path is not None:
                    checked["menu"] += 1
                    if not resolves(path):
                        broken.append(f"{full}: menu link {href} does not resolve ({path})")
            continue
        if not f.endswith(".html") or os.path.islink(full) or f == "index.html" and root == site:
            continue
        pages += 1
        folder = os.path.relpath(root, site)
        folder = "" if folder == "." else folder
        page = open(full, encoding="utf-8", errors="surrogateescape").read()
        own = os.path.relpath(full, site)
        for kind, start, end in PARTS:
            for href in HREF.findall(part(page, start, end)):
                if kind == "content" and href.startswith("#") and len(href) > 1:
                    # A section of this page, written by the author.
                    if fragment(href) in ids(own):
                        checked["anchors"] += 1
                    else:
                        authors += 1
                    continue
                path = local_path(href, folder)
                if path is None:
                    continue
                if kind == "content":
                    if path.endswith(".md"):
                        broken.append(f"{full}: {kind} link {href} still names a Markdown file")
                        continue
                    if not path.endswith(".html"):
                        continue
                    if path[:-5] + ".md" not in markdown:
                        authors += 1
                        continue
                checked[kind] += 1
                if not resolves(path):
                    broken.append(f"{full}: {kind} link {href} does not resolve ({path})")
                elif kind == "content" and fragment(href):
                    if fragment(href) in ids(path):
                        checked["anchors"] += 1
                    else:
                        authors += 1
        for target in ANCHOR.findall(part(page, '<div id="inhalt"', '<div id="history"')):
            checked["anchors"] += 1
            if urllib.parse.unquote(html.unescape(target)) not in ids(own):
                broken.append(f"{full}: section link #{target} names no id of its page")
        # "Auf dieser Seite": every entry names a heading of the page.
        for href in HREF.findall(part(page, '<nav id="toc"', "</nav>")):
            checked["sections"] += 1
            if not href.startswith("#") or fragment(href) not in ids(own):
                broken.append(f"{full}: entry {href} of the sections list names no id of its page")

index = os.path.join(site, "index.html")
if os.path.isfile(index) and not os.path.islink(index):
    for href in HREF.findall(open(index, encoding="utf-8").read()):
        path = local_path(href, "")
        if path is not None and not path.endswith(".css"):
            checked["menu"] += 1
            if not resolves(path):
                broken.append(f"{index}: link {href} does not resolve")

# The feed: well-formed, and every entry's links resolve from the top.
feed = os.path.join(site, "letzte-aenderungen.xml")
checked["feed"] = 0
if os.path.isfile(feed):
    import xml.etree.ElementTree as ET
    try:
        tree = ET.parse(feed)
    except ET.ParseError as e:
        broken.append(f"{feed}: not well-formed: {e}")
    else:
        for link in tree.getroot().iter("{http://www.w3.org/2005/Atom}link"):
            path = local_path(link.get("href", ""), "")
            if path is None:
                continue
            checked["feed"] += 1
            if not resolves(path):
                broken.append(f"{feed}: link {link.get('href')} does not resolve ({path})")

# The search's page records: each names a page, and each of its sections the
# id of a heading there (the link of a result whose match is in that section).
records = os.path.join(site, "search-index", "pages")
if os.path.isdir(records):
    for f in os.listdir(records):
        record = json.load(open(os.path.join(records, f), encoding="utf-8"))
        path = local_path(urllib.parse.quote(record["l"]), "")
        if path is None or not resolves(path):
            broken.append(f"{records}/{f}: page {record['l']} does not resolve")
            continue
        for section in record["s"]:
            if section[0]:
                checked["search"] += 1
                if section[0] not in ids(path):
                    broken.append(f"{records}/{f}: section #{section[0]} names no id of {path}")

summary = ", ".join(f"{n} {k}" for k, n in checked.items())
print(f"link check, {name}: {pages} pages; links resolved: {summary}; "
      f"{authors} content links name no Markdown file or no section of the content (the author's)")
if sum(checked.values()) == 0 or checked["menu"] == 0:
    broken.append("no links were checked")
# Every site checked here has these; none found means a part was not found.
for kind in required.split():
    if checked[kind] == 0:
        broken.append(f"no {kind} links were checked")
for line in broken[:20]:
    print("BROKEN " + line)
if broken:
    print(f"link check, {name}: {len(broken)} broken")
    sys.exit(1)
PY
}

status=0

DEMO_SKIP_SETUP=1 DEMO_NO_SERVE=1 DEMO_WIKI="$tmp/demo-wiki" DEMO_OUT="$tmp/demo-site" QUILLBOOK_BIN="$BIN" \
  timeout 120 scripts/demo >"$tmp/demo.log" 2>&1 || { cat "$tmp/demo.log" >&2; fail "the demo site was not built"; }
check "$tmp/demo-site" "$tmp/demo-wiki" demo || status=1
"$BIN" --path "$tmp/demo-wiki" --out "$tmp/demo-compact" --compact >/dev/null 2>"$tmp/run.log" ||
  { cat "$tmp/run.log" >&2; fail "the compact demo site was not built"; }
check "$tmp/demo-compact" "$tmp/demo-wiki" "demo, --compact" || status=1
"$BIN" --path "$tmp/demo-wiki" --out "$tmp/demo-folder" --no-git >/dev/null 2>"$tmp/run.log" ||
  { cat "$tmp/run.log" >&2; fail "the demo site was not built with --no-git"; }
check "$tmp/demo-folder" "$tmp/demo-wiki" "demo, --no-git" "head history pager content anchors sections search" || status=1

if [ -x "$shared/make-wiki-repo" ]; then
  "$shared/make-wiki-repo" "$tmp/small" --preset small >"$tmp/make.log" 2>&1 || { cat "$tmp/make.log" >&2; fail "make-wiki-repo failed"; }
  (cd "$tmp" && "$BIN" --path small --out small-site >/dev/null 2>"$tmp/run.log") || { cat "$tmp/run.log" >&2; fail "the small preset's site was not built"; }
  check "$tmp/small-site" "$tmp/small" "small preset, full history" || status=1
  (cd "$tmp" && "$BIN" --path small --out small-compact --compact >/dev/null 2>"$tmp/run.log") ||
    { cat "$tmp/run.log" >&2; fail "the small preset's compact site was not built"; }
  check "$tmp/small-compact" "$tmp/small" "small preset, full history, --compact" || status=1
else
  echo "link check: no benchmark scripts at $shared (set SHARED_BENCH); the small preset is skipped"
fi
exit $status
