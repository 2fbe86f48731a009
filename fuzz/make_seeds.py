#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into CORPUS_DIR/<target>/.

Seeds come from what the repository already has at run time: the example wiki,
the Markdown and header files of the tests, and the CommonMark and GFM
examples of the shared test data (located beside the repository), plus a few
hand-written inputs per parser. Nothing here is committed as a corpus.

usage: make_seeds.py REPO_ROOT CORPUS_DIR
"""
import hashlib
import os
import re
import subprocess
import sys


def write(corpus, target, data):
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    name = "seed-" + hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def spec_examples(path):
    """The Markdown inputs of the examples of a CommonMark-style spec.txt."""
    if not os.path.exists(path):
        return []
    text = open(path, encoding="utf-8").read()
    fence = "`" * 32
    pattern = re.compile(
        "^" + fence + r" example[^\n]*\n(.*?)^\.\n(.*?)^" + fence + "$", re.S | re.M)
    return [m.group(1).replace("\u2192", "\t") for m in pattern.finditer(text)]


def markdown_files(root):
    found = []
    for folder in ("examples", "tests"):
        for dirpath, dirs, names in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if d != "node_modules"]  # the browser test's packages
            for n in names:
                if n.endswith(".md"):
                    with open(os.path.join(dirpath, n), "rb") as f:
                        found.append(f.read())
    return found


def main():
    root, corpus = sys.argv[1], sys.argv[2]
    testdata = os.path.join(root, "..", "shared", "testdata")
    examples = spec_examples(os.path.join(testdata, "commonmark-0.31.2", "spec.txt"))
    for name in ("spec.txt", "extensions.txt"):
        examples += spec_examples(os.path.join(testdata, "gfm", "test", name))
    pages = markdown_files(root)

    # The Markdown converter: the first byte selects the settings.
    for i, ex in enumerate(examples):
        write(corpus, "markdown", bytes([i % 16]) + ex.encode())
    for page in pages:
        write(corpus, "markdown", b"\x00" + page)
        write(corpus, "markdown", b"\x0f" + page)

    # The header block: the pages themselves and the forms authors write.
    for page in pages:
        write(corpus, "front_matter", page)
    for text in ["title: Getting started\norder: 2\n---\n# Welcome\n",
                 "---\ntitle: x\n---\nbody", "title: a---b", "order: -9223372036854775808\n---",
                 "order: 9223372036854775808\n---", "title:\u00a0Notes\u3000\r\n---\r\n",
                 " title: x\ntitle : y\nTitle: z\n---", "| a | b |\n|---|---|\n| 1 | 2 |\n"]:
        write(corpus, "front_matter", text)

    # The argument parser: NUL-separated argument lists.
    for args in [[], ["--out=site"], ["--out", "site"], ["-out", "site"], ["--out=", "site"],
                 ["--out"], ["--no-git", "false"], ["--no-git=0"], ["--no-git=maybe"],
                 ["-v"], ["--version"], ["notes", "--no-git"], ["--", "--no-git"],
                 ["help"], ["h", "foo"], ["help", "--out"], ["--help", "foo"], ["-h", "help"],
                 ["-1"], ["-"], [" --path ", "a", "--path", "b"], ["", "--out"],
                 ["-\u00e9t\u00e9"], ["--verbose=1"]]:
        write(corpus, "cli_args", "\0".join(args))

    # Log field values.
    for value in ["docs/a.md", "my notes.md", "a\"b\\c", "tab\there\nnew", "\x00\x1b[31m",
                  "caf\u00e9", "\u200b\u2028", "\U0001F600", b"\xff\xfe\xc3(".decode("latin-1"),
                  "\x7f"]:
        write(corpus, "log_quote", value)

    # Commit author lines.
    for line in ["Jane Doe <jane@example.org> 1700000000 -0130", "  Jane  <j> 0 +0000",
                 "No Mail 1700000000 +0100", "A <a@b> 1700000000", "A <a@b>", "A <a> x +0100",
                 "A <a> 1 +01", "A <b <c> 5 -9959", "A >x< 5 +0100", "A <a> +5 +0000"]:
        write(corpus, "author_line", line)

    # Escapers and the URL normaliser: menu texts, ids and links.
    for text in ["<script>alert('x')</script>", "a & b + c", "\"quoted\"", "\x00nul",
                 "/docs/my notes.html", "/a%20b%zz%4", "http://example.org/?q=1&r='2'",
                 "/caf\u00e9/\u00fc.html", "javascript:alert(1)", "0f3a-11ee-b2c1",
                 "\\';alert(1)//", "</script><script>", "\u2028\u2029"]:
        write(corpus, "escape", text)


    # Raw repository data: trees and commits of this repository's own history,
    # and reference files. Byte 0 selects the decoder (0 tree, 1 commit, 2 refs).
    for kind, prefix in (("tree", 0), ("commit", 1)):
        for body in git_objects(root, kind, 40):
            write(corpus, "git_objects", bytes([prefix]) + body)
    for like, tree in tree_pairs(root, 8):
        # FuzzedDataProvider's length-free string: "\\" is one backslash, "\\" and any other byte end it.
        write(corpus, "git_objects", b"\x03" + like.replace(b"\\", b"\\\\") + b"\\x" + tree)
    # Loose objects: cut byte, damage byte, then the inflated object.
    for cut, damage, raw in [(0, 0, b"blob 5\0hello"), (0, 0, b"blob 0\0"), (0, 0, b"blob 12\0this is longer than 12"),
                             (0, 0, b"commit 9\0tree abc\n"), (128, 0, b"blob 5\0hello"), (0, 77, b"tree 3\0abc"),
                             (0, 0, b"blob 99999999999999999999\0x"), (0, 0, b"bloc 1\0x")]:
        write(corpus, "git_objects", bytes([4, cut, damage]) + raw)
    oid = "0123456789abcdef0123456789abcdef01234567"
    for head, packed in [("ref: refs/heads/main\n", "# pack-refs with: peeled fully-peeled sorted \n%s refs/heads/main\n" % oid),
                         (oid + "\n", ""), ("ref: refs/heads/a", "%s refs/heads/b\n^%s\n" % (oid, oid)),
                         ("ref: HEAD\n", ""), ("ref: ../../etc/passwd\n", "")]:
        write(corpus, "git_objects", b"\x02" + head.encode() + b"\0" + packed.encode())

    # Whole pages: NUL-separated file names and contents.
    sites = [["Start.md", "title: Start\norder: 1\n---\n# Hi [x](/a b)", "docs/a.md", "---\ntext",
              "docs/deep/b.md", "title: B & co\n---\n*b*", "img/x.png", "PNG"],
             ["my notes.md", "---\n", "\"q\"/'s.md", "title: \"'+&\n---\n", "a/b/c/d/e.md", "order: -1\n---\n"],
             ["<script>x.md", "title: </script>\n---\n[l](javascript:alert(1))", "%zz/\xff.md", "---\n\x00"]]
    for names in sites:
        write(corpus, "site_pages", "\0".join(names))
    for page in pages[:10]:
        write(corpus, "site_pages", b"page.md\0" + page)

    # Records of the output folder: every kind of line, keys, unconfirmed entries.
    h = "0123456789abcdef" * 2
    for text in ["quillbook record 1\nt .quillbook-tmp\nd 5 0 - a\nf 6 7 %s a/b.html\nl 8 0 %s a/c\nok\n" % (h, h),
                 "quillbook record 1\nf 6 0 %s:%s p%%20q.html\nx a/b.html\nf 9 0 %s p%%20q.html\n" % (h, h, h),
                 "quillbook record 1\nok\nf 1 2 %s:%s %%25%%0a\nok\nquill" % (h, h)]:
        write(corpus, "record", text)

    # Content folders: kind byte and path, then the bytes or the link target.
    for fields in [["fa.md", "---\nx", "fdocs/b.md", "y", "limg", "../outside/secret"],
                   ["lup", "..", "lsecret", "../outside/secret", "labs", "/etc/hostname", "fz.txt", "z"],
                   ["dd", "", "ld/loop", "..", "ld/self", "self", "fd/x.md", "x", "linside", "d/x.md"],
                   ["lchain1", "chain2", "lchain2", "../outside/deeper/secret", "fmy notes.md", "n"]]:
        write(corpus, "folder_reader", "\0".join(fields))

def tree_pairs(root, limit):
    """The trees of a folder in a commit and in its parent, for the last commits."""
    def raw(rev):
        kind = subprocess.run(["git", "-C", root, "cat-file", "-t", rev], capture_output=True)
        if kind.returncode != 0 or kind.stdout.strip() != b"tree":
            return None
        return subprocess.run(["git", "-C", root, "cat-file", "tree", rev], capture_output=True).stdout
    try:
        commits = subprocess.run(["git", "-C", root, "log", "--format=%H", "-n", str(limit)],
                                 capture_output=True, check=True).stdout.decode().split()
    except (OSError, subprocess.CalledProcessError):
        return []
    pairs = []
    for c in commits:
        for folder in ("", "src", "src/source"):
            like, tree = raw(c + "^:" + folder), raw(c + ":" + folder)
            if like and tree and like != tree:
                pairs.append((like, tree))
    return pairs


def git_objects(root, kind, limit):
    """Up to `limit` raw objects of one type from the repository at `root`."""
    try:
        listing = subprocess.run(["git", "-C", root, "cat-file", "--batch-all-objects", "--batch-check"],
                                 capture_output=True, check=True).stdout.decode().split("\n")
    except (OSError, subprocess.CalledProcessError):
        return []
    fields = [line.split() for line in listing]
    ids = [f[0] for f in fields if len(f) == 3 and f[1] == kind][:limit]
    bodies = []
    for oid in ids:
        out = subprocess.run(["git", "-C", root, "cat-file", kind, oid], capture_output=True)
        if out.returncode == 0:
            bodies.append(out.stdout)
    return bodies


if __name__ == "__main__":
    main()
