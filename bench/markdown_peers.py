#!/usr/bin/env python3
"""One process per input: this project's md2html beside md4c and cmark-gfm.

    markdown_peers.py MD2HTML MD4C_DRIVER WORKDIR [RUNS]

Writes the inputs into WORKDIR (the 10 MB corpus must be there already as
corpus-10M.md), runs every converter on every input RUNS times, alternating
converter by converter so that the machine's load falls on all of them alike,
and prints a table of the median and best wall time, the ratio of our median
to md4c's, and the peak resident memory of each process (from GNU
time) per input byte, less the peak of the same program on an empty input.
cmark-gfm runs with its GitHub extensions, unsafe and hard breaks; a run
longer than 20 s is stopped and reported as such.
"""
import os
import subprocess
import sys
import time

CMARK = ["cmark-gfm", "-e", "table", "-e", "strikethrough", "-e", "autolink", "-e", "tasklist",
         "-e", "footnotes", "--unsafe", "--hardbreaks"]
TIMEOUT = 20.0


def inputs(work):
    """The named inputs: (name, path). Generated ones are written once."""
    gen = {
        "table-100k-rows": lambda: "| a | b | c |\n|---|---|---|\n" + "| x | y | z |\n" * 100000,
        "table-22MB": lambda: "| a | b | c |\n|---|---|---|\n" + "| x | y | z |\n" * 1570000,
        "nested-lists-1000-deep": lambda: ("- " * 1000 + "a\n") * 200,
        "emphasis-runs": lambda: "*a **b " * 200000 + "\n",
        "unmatched-emphasis-4MB": lambda: "*a _b " * 700000 + "\n",
        "paired-emphasis-4MB": lambda: "*a b* " * 700000 + "\n",
        "nested-brackets": lambda: "[" * 200000 + "a" + "]" * 200000 + "\n",
        "unclosed-links": lambda: "[a](<b" * 200000 + "\n",
        "inline-links": lambda: '[a](/u "t") ' * 200000 + "\n",
        "reference-links": lambda: "".join("[r%d]: /u%d\n" % (i, i) for i in range(50000)) + "\n"
        + "".join("[x][r%d] " % i for i in range(50000)) + "\n",
    }
    out = [("corpus-10M", os.path.join(work, "corpus-10M.md"))]
    for name, make in gen.items():
        path = os.path.join(work, "peer-%s.md" % name)
        if not os.path.exists(path):
            with open(path, "w") as f:
                f.write(make())
        out.append((name, path))
    empty = os.path.join(work, "peer-empty.md")
    open(empty, "w").close()
    return out, empty


def run(cmd, path):
    """Wall seconds and peak RSS in bytes of one run with `path` on standard input;
    None for the time when it was stopped."""
    # GNU time reports the peak: a child of this interpreter would inherit its
    # high-water mark across exec.
    rss_file = os.path.join(os.path.dirname(path), "peer-rss.txt")
    with open(path, "rb") as fin:
        start = time.monotonic()
        p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss_file] + cmd, stdin=fin,
                             stdout=subprocess.DEVNULL)
        deadline = start + TIMEOUT
        while True:
            pid, status, ru = os.wait4(p.pid, os.WNOHANG)
            if pid:
                end = time.monotonic()
                break
            if time.monotonic() > deadline:
                p.kill()
                p.wait()
                return None, 0
            time.sleep(0.0005)
    if status != 0:
        sys.exit("%s failed on %s" % (cmd[0], path))
    with open(rss_file) as f:
        kib = int(f.read().split()[-1])
    return end - start, kib * 1024


def main():
    md2html, md4c, work = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    convs = [("quillbook", [md2html]), ("md4c", [md4c]), ("cmark-gfm", CMARK)]
    cases, empty = inputs(work)
    base = {name: min(run(cmd, empty)[1] for _ in range(3)) for name, cmd in convs}
    print("| input | bytes | converter | median ms | best ms | ours/md4c (median) | peak RSS MB | bytes per input byte |")
    print("|---|---|---|---|---|---|---|---|")
    for case, path in cases:
        size = os.path.getsize(path)
        times = {name: [] for name, _ in convs}
        rss = {name: 0 for name, _ in convs}
        stopped = set()
        for _ in range(runs):
            for name, cmd in convs:
                if name in stopped:
                    continue
                t, m = run(cmd, path)
                rss[name] = max(rss[name], m)
                if t is None:
                    stopped.add(name)
                else:
                    times[name].append(t)
        med = {n: sorted(v)[len(v) // 2] for n, v in times.items() if v and n not in stopped}
        for name, _ in convs:
            per_byte = (rss[name] - base[name]) / size
            if name in stopped:
                print("| %s | %d | %s | > %d s (stopped) | | | | |" % (case, size, name, TIMEOUT))
                continue
            ratio = "%.2f" % (med["quillbook"] / med["md4c"]) if name == "quillbook" else ""
            print("| %s | %d | %s | %.1f | %.1f | %s | %.1f | %.1f |" % (
                case, size, name, med[name] * 1e3, min(times[name]) * 1e3, ratio, rss[name] / 1e6, per_byte))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
