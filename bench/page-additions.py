#!/usr/bin/env python3
"""Bytes per page that the reader's navigation additions take in a generated site.

Usage: bench/page-additions.py SITE REPO COMMIT...

SITE is a generated output folder (default form), REPO this repository, and
the COMMITs those whose changes to layout/src/default.html count as the
additions' static text. Parts with a value per page (canonical link and robots
line, "Zurück"/"Weiter", "Auf dieser Seite", heading ids and their links, the
deleted notice, the title's suffix) are measured in every page.
"""
import os
import re
import subprocess
import sys

site, repo, commits = sys.argv[1], sys.argv[2], sys.argv[3:]
# Layout lines with a value per page are measured in the pages instead.
dynamic = re.compile(r"\{\{[#{]?(Canonical|Prev|Next|Toc|Deleted|NoIndex)")
static = 0
for commit in commits:
    diff = subprocess.run(["git", "-C", repo, "show", "--format=", commit, "--", "layout/src/default.html"],
                          capture_output=True, check=True).stdout.decode()
    for line in diff.splitlines():
        if line.startswith(("+++", "---")) or dynamic.search(line):
            continue
        if line.startswith("+"):
            static += len(line[1:].encode()) + 1
        elif line.startswith("-"):
            static -= len(line[1:].encode()) + 1
parts = {
    "canonical link, robots line": re.compile(r'<link rel="canonical"[^>]*>(<meta name="robots"[^>]*>)?'),
    "Zurück / Weiter": re.compile(r'<nav id="pager".*?</nav>', re.S),
    "Auf dieser Seite": re.compile(r'<nav id="toc".*?</nav>', re.S),
    "heading ids": re.compile(r'(?<=<h[1-6]) id="[^"]*"'),
    "heading links": re.compile(r'<a class="anchor"[^>]*></a>'),
    "deleted notice": re.compile(r'<p id="deleted-notice".*?</p>', re.S),
    "page title in <title>": re.compile(r"(?<=<title>).*?(?= – Mein Wiki</title>)| – Mein Wiki"),
}
totals = dict.fromkeys(parts, 0)
pages = size = 0
for root, _, files in os.walk(site):
    for name in files:
        path = os.path.join(root, name)
        if not name.endswith(".html") or os.path.islink(path):
            continue
        text = open(path, encoding="utf-8", errors="replace").read()
        if 'id="inhalt"' not in text:
            continue
        pages += 1
        size += len(text.encode())
        for key, pattern in parts.items():
            totals[key] += sum(len(m.group(0).encode()) for m in pattern.finditer(text))
mean = size / pages
added = static + sum(totals.values()) / pages
print(f"pages: {pages}, mean page: {mean:,.0f} bytes")
print(f"static layout text: {static} bytes per page")
for key, value in totals.items():
    print(f"{key}: {value / pages:,.0f} bytes per page")
print(f"additions: {added:,.0f} bytes per page, {100 * added / (mean - added):.2f} % of the page without them")
