#!/usr/bin/python3
"""tools/check-readme-figures refuses a README line naming a figure the benchmark table does not hold and lets the
others through (a CTest test), on a small tree of its own.

    ReadmeFiguresTest.py <path of check-readme-figures>
"""
import pathlib
import subprocess
import sys
import tempfile

check = sys.argv[1]

TABLE = """# Benchmarks

| benchmark | figure (median) | baseline (median) | ratio: min / **median** / max | median of each round | goal | met |
|---|---|---|---|---|---|---|
| the start (`materials_program_bench/BM_StartToTheMainWindow`) | 108 ms | 85.4 ms (`BM_Furnished`) | 1.21x / **1.29x** / 1.88x | 1.30x / 1.29x | ≤ 1.75x | yes |
| "taskinfo" (`materials_client_bench/BM_TaskInfoRequest`) | 237 µs (4,231 requests/s) | 211 µs (`BM_Minimal`) | 1.06x / **1.12x** / 1.18x | 1.08x / 1.14x | ≤ 2x | yes |
| the model (`materials_catalog_bench/BM_Model`) | 3.07 ms | — | (2.65 ms / 4.42 ms) | 2.93 ms / 3.09 ms | ≤ 1,000 ms | yes |

Not in the table: 9.99x
"""

REFUSED = {
    "a ratio of an older run": "The start is 2.98x an empty window.",
    "a time of an older run": "The program starts in 63 ms.",
    "a time in microseconds": "The read takes 284 µs.",
    "a time in nanoseconds": "A formula takes 18 ns.",
    "a rate": "It answers 5,000 requests/s.",
    "a ratio below the table, outside its rows": "The walk is 9.99x the read.",
    "a ratio without a blank": "a range of 1.08x-1.25x",
    "a figure in a list item": "- at load 11 the dBase table is 9.1x its read",
}

ALLOWED = {
    "a figure of the table": "The start takes 108 ms, 1.29x the furnished window.",
    "a goal of the table": "The goal is 1.75x; 2x for the request.",
    "a round's median": "Its rounds: 1.30x and 1.29x.",
    "a rate of the table, another spelling of a time": "4,231 requests/s; 1000 ms at most.",
    "no figure": "The automation server runs one request at a time.",
    "limits in seconds and sizes": "It waits at most 30 s; a call carrying more than 16 MiB is refused.",
    "a figure in a code span": "Run `./dev bench --benchmark_min_time=0.5x` for it.",
    "a word ending in x after a number": "a 4000 x 3000 bitmap, Linux 6.1 xattrs",
}


def run(line):
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        (root / "docs").mkdir()
        (root / "docs" / "benchmarks.md").write_text(TABLE, encoding="utf-8")
        (root / "README.md").write_text(f"# The suite\n\n{line}\n", encoding="utf-8")
        done = subprocess.run([sys.executable, check, str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


failures = []
for what, line in REFUSED.items():
    code, out = run(line)
    if code != 1 or "README.md:3: " not in out:
        failures.append(f"refused {what}: exit {code}, {out!r}")
for what, line in ALLOWED.items():
    code, out = run(line)
    if code != 0:
        failures.append(f"allowed {what}: exit {code}, {out!r}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
