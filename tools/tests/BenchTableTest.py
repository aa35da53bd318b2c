#!/usr/bin/python3
"""tools/bench-table on the results of a filtered run of one program (a CTest test): the rows of that program with
their ratios and goals, and beside the figure of a benchmark that counts "requests/s" the median of that count.

    BenchTableTest.py <path of bench-table>
"""
import json
import pathlib
import subprocess
import sys
import tempfile

table = sys.argv[1]
rows = pathlib.Path(table).parent / "benchmarks.tsv"
PROGRAM = "materials_client_bench"


def repetitions(name, seconds, rates=None):
    """Google Benchmark's JSON entries of one benchmark's repetitions (microseconds), with their rate when given."""
    entries = []
    for i, s in enumerate(seconds):
        entry = {"run_name": f"{name}/real_time", "run_type": "iteration", "repetition_index": i,
                 "real_time": s * 1e6, "time_unit": "us"}
        if rates:
            entry["requests/s"] = rates[i]
        entries.append(entry)
    return entries


def main():
    with tempfile.TemporaryDirectory() as folder:
        results = pathlib.Path(folder)
        # Every other program ran nothing, as a filtered run leaves them.
        programs = {line.split("\t")[0].split("/")[0] for line in rows.read_text().splitlines()
                    if line.strip() and not line.startswith("#")}
        for program in programs - {PROGRAM}:
            (results / f"{program}.json").write_text("")
        benchmarks = []
        for name, seconds, rates in [
            ("BM_TaskInfoRequest", [400e-6, 420e-6, 380e-6], [2500.0, 2380.9, 2631.6]),
            ("BM_TaskInfoRequest_MinimalService", [320e-6, 340e-6, 300e-6], None),
            ("BM_PropertiesOfOneMaterialRequest", [1.2e-3, 1.3e-3, 1.1e-3], [833.3, 769.2, 909.1]),
            ("BM_PropertiesOfOneMaterialRequest_MinimalService", [0.6e-3, 0.65e-3, 0.55e-3], None),
            ("BM_PingTheProgram", [100e-6, 100e-6, 100e-6], None),
            ("BM_TaskInfoFromEightClients", [400e-6] * 3, [2500.0] * 3),
            ("BM_TaskInfoFromEightClients_MinimalService", [300e-6] * 3, None),
            ("BM_PingFromEightClients", [100e-6] * 3, None),
            ("BM_PropertiesFromEightClients", [1e-3] * 3, [1000.0] * 3),
            ("BM_PropertiesFromEightClients_MinimalService", [0.9e-3] * 3, None),
        ]:
            benchmarks += repetitions(name, seconds, rates)
        (results / f"{PROGRAM}.json").write_text(json.dumps({"benchmarks": benchmarks}))
        run = subprocess.run([sys.executable, table, folder], capture_output=True, text=True)
    failures = []
    if run.returncode != 0:
        failures.append(f"bench-table ended with {run.returncode}: {run.stderr}")
    lines = run.stdout.splitlines()

    def row(benchmark, baseline):
        found = [l for l in lines if f"(`{PROGRAM}/{benchmark}`)" in l and f"(`{baseline}`)" in l]
        if len(found) != 1:
            failures.append(f"no single row of {benchmark} beside {baseline}:\n{run.stdout}")
            return ""
        return found[0]

    expected = {
        ("BM_TaskInfoRequest", "BM_TaskInfoRequest_MinimalService"): ["400 µs (2,500 requests/s)", "**1.25x**", "≤ 1.5x | yes"],
        ("BM_TaskInfoRequest", "BM_PingTheProgram"): ["400 µs (2,500 requests/s)", "**4.00x**", "| — | — |"],
        ("BM_PropertiesOfOneMaterialRequest", "BM_PropertiesOfOneMaterialRequest_MinimalService"):
            ["1.2 ms (833 requests/s)", "**2.00x**", "≤ 1.5x | **no**"],
        ("BM_TaskInfoFromEightClients", "BM_TaskInfoFromEightClients_MinimalService"): ["(2,500 requests/s)"],
        ("BM_PropertiesFromEightClients", "BM_PropertiesFromEightClients_MinimalService"): ["1 ms (1,000 requests/s)"],
    }
    for (benchmark, baseline), parts in expected.items():
        text = row(benchmark, baseline)
        for part in parts:
            if text and part not in text:
                failures.append(f"the row of {benchmark} beside {baseline} lacks '{part}': {text}")
    if "Goals not met: BM_PropertiesOfOneMaterialRequest." not in run.stdout:
        failures.append(f"the goals not met are not named:\n{run.stdout}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
