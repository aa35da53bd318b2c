#!/usr/bin/python3
"""Times python3-dbfread reading the benchmark's table: the same fields of every record as the dBase reader.

    /usr/bin/python3 compare_with_dbfread.py TABLE [RUNS]

Prints the seconds of the best of RUNS (default 5) whole reads, the last line alone; Python's start-up and the
import are not counted. The benchmark BM_ReadHundredThousandRecords_Dbfread runs it for ./dev bench.
"""
import sys
import time

import dbfread

path = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
best = None
for _ in range(runs):
    start = time.perf_counter()
    total = 0.0
    for record in dbfread.DBF(path, encoding="cp1251"):
        total += record["DPR"] + record["RM"]
        _ = record["NAME"]
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f"{best:.6f}")
