#!/usr/bin/env python3
"""The fuzzing ledger: executions in all per target across runs, the coverage the last run
reached, and what was found. fuzz/ledger.tsv is kept in the repository beside the corpora,
so the figures carry over with the work they describe.

  ledger.py add TARGET LOG      adds one run's executions (libFuzzer's final stats) and coverage
  ledger.py remaining TARGET    executions still missing to the target's goal (0 when reached)
  ledger.py finding TARGET TEXT records a finding (the regression test that keeps it fixed)
  ledger.py table README        rewrites the table between the README's fuzz table markers
"""
import fcntl
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LEDGER = os.path.join(HERE, "ledger.tsv")
COLUMNS = ["target", "executions", "coverage", "findings"]
# The pages target runs every page per input, so it runs far slower than a single decoder.
GOALS = {"pages_fuzz": 1_000_000}
DEFAULT_GOAL = 10_000_000


def load():
    rows = {}
    if os.path.exists(LEDGER):
        with open(LEDGER, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for line in lines[1:]:
            if not line.strip():
                continue
            fields = line.split("\t")
            fields += [""] * (len(COLUMNS) - len(fields))
            rows[fields[0]] = {"executions": int(fields[1] or 0), "coverage": fields[2], "findings": fields[3]}
    return rows


def save(rows):
    tmp = LEDGER + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\t".join(COLUMNS) + "\n")
        for name in sorted(rows):
            r = rows[name]
            f.write(f"{name}\t{r['executions']}\t{r['coverage']}\t{r['findings']}\n")
    os.replace(tmp, LEDGER)


def row(rows, target):
    return rows.setdefault(target, {"executions": 0, "coverage": "", "findings": ""})


def goal(target):
    return GOALS.get(target, DEFAULT_GOAL)


def add(target, log_path):
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    executed = re.findall(r"stat::number_of_executed_units: (\d+)", log)
    if not executed:
        # A run that stopped on a finding prints no final stats; its last status line counts.
        executed = re.findall(r"^#(\d+)\s", log, re.M)[-1:] or ["0"]
    coverage = re.findall(r"\bcov: (\d+)", log)
    rows = load()
    r = row(rows, target)
    r["executions"] += int(executed[-1])
    if coverage:
        r["coverage"] = str(max(int(coverage[-1]), int(r["coverage"] or 0)))
    save(rows)
    print(f"{target}: {int(executed[-1]):,} executions this run, {r['executions']:,} in all")


def corpus_size(target):
    folder = os.path.join(HERE, "corpus", target)
    files = [os.path.join(folder, n) for n in os.listdir(folder)] if os.path.isdir(folder) else []
    return len(files), sum(os.path.getsize(p) for p in files)


def table(readme):
    rows = load()
    targets = sorted(n[:-4] for n in os.listdir(HERE) if n.endswith("_fuzz.cpp"))
    out = ["| Target | Executions in all | Coverage (edges) | Kept corpus | Findings | Goal |",
           "|---|---|---|---|---|---|"]
    for t in targets:
        r = rows.get(t, {"executions": 0, "coverage": "", "findings": ""})
        files, size = corpus_size(t)
        reached = "reached" if r["executions"] >= goal(t) else "not reached"
        out.append(f"| {t} | {r['executions']:,} | {r['coverage'] or '-'} | {files} files, {size:,} bytes | "
                   f"{r['findings'] or 'none'} | {goal(t):,}: {reached} |")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    start, end = "<!-- fuzz table -->\n", "<!-- end fuzz table -->"
    i, j = text.index(start) + len(start), text.index(end)
    k = text.index("\n\n", i)  # the table ends at the first blank line; the prose after it stays
    text = text[:i] + "\n".join(out) + text[k:j] + text[j:]
    with open(readme, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    # Runs of two targets may end at once: one writer at a time.
    with open(LEDGER + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return command(argv)


def command(argv):
    if len(argv) >= 3 and argv[1] == "add":
        add(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "remaining":
        print(max(0, goal(argv[2]) - row(load(), argv[2])["executions"]))
    elif len(argv) == 4 and argv[1] == "finding":
        rows = load()
        r = row(rows, argv[2])
        r["findings"] = (r["findings"] + "; " if r["findings"] else "") + argv[3]
        save(rows)
    elif len(argv) == 3 and argv[1] == "table":
        table(argv[2])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
