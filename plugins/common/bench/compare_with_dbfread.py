#!/usr/bin/python3
"""Times python3-dbfread on the benchmark's table, reading the same fields of every record.

Run the benchmark first (it writes the table and prints its path), then:
    /usr/bin/python3 compare_with_dbfread.py /tmp/plugins-bench-100k.dbf
"""
import sys
import time

import dbfread

path = sys.argv[1]
runs = 5
best = None
for _ in range(runs):
    start = time.perf_counter()
    total = 0.0
    for record in dbfread.DBF(path, encoding="cp1251"):
        total += record["DPR"] + record["RM"]
        _ = record["NAME"]
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f"dbfread: {best * 1000:.1f} ms per read of the whole table (best of {runs})")
