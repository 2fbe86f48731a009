#!/usr/bin/env python3
"""Bytes per page that the "Änderungen" tab and panel take in a generated site.

Usage: bench/changes-bytes.py SITE

SITE is a generated output folder. For every page (a file holding the panel,
links not followed) the tab's button and the panel are measured, the panel
split into its frame (heading, the sentence with the previous version's link
and date, or the first version's sentence) and the changes themselves (the
"Zeile N" blocks and notes).
"""
import os
import re
import statistics
import sys

site = sys.argv[1]
button = re.compile(r'\s*<button id="tab-aenderungen".*?</button>', re.S)
panel = re.compile(r'\s*<div id="aenderungen".*?</div>', re.S)
body = re.compile(r'(<p class="diff-(at|note)">.*?</p>|<pre class="diff">.*?</pre>)', re.S)
pages = size = buttons = panels = 0
bodies = []  # per later version: bytes of the changes
for root, _, files in os.walk(site):
    for name in files:
        path = os.path.join(root, name)
        if not name.endswith(".html") or os.path.islink(path):
            continue
        data = open(path, "rb").read()
        text = data.decode("utf-8", errors="replace")
        p = panel.search(text)
        if not p:
            continue
        pages += 1
        size += len(data)
        b = button.search(text)
        buttons += len(b.group(0).encode()) if b else 0
        panels += len(p.group(0).encode())
        if "Dies ist die erste Version dieser Seite." not in p.group(0):
            bodies.append(sum(len(m.group(0).encode()) for m in body.finditer(p.group(0))))
if not pages:
    sys.exit("no page with the panel in " + site)
changes = sum(bodies)
print(f"pages: {pages:,}, of them later versions: {len(bodies):,}; mean page {size / pages:,.0f} bytes")
print(f"tab button: {buttons / pages:,.0f} bytes per page")
print(f"panel frame: {(panels - changes) / pages:,.0f} bytes per page")
print(f"changes: {changes / pages:,.0f} bytes per page over all pages, "
      f"{changes / max(len(bodies), 1):,.0f} mean / {statistics.median(bodies) if bodies else 0:,.0f} median / "
      f"{max(bodies, default=0):,} largest over later versions")
total = buttons + panels
print(f"all: {total / pages:,.0f} bytes per page, {100 * total / size:.2f} % of the mean page")
