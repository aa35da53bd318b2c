#!/usr/bin/python3
"""tools/check-warning-flags refuses each compile unit built without the warning flags or with warnings switched
off, and lets the others through (a CTest test), on compile command lists of its own.

    WarningFlagsTest.py <path of check-warning-flags>
"""
import json
import os
import subprocess
import sys
import tempfile

check = sys.argv[1]
WANTED = ["-Wall", "-Wextra", "-Werror"]
GOOD = "/usr/bin/c++ -DX -I/top -O2 -Werror -Wall -Wextra -std=c++20 -o a.o -c /top/a.cpp"

REFUSED = {
    "no -Wall -Wextra (a test program)": ("/usr/bin/c++ -I/top -O1 -Werror -std=c++20 -o t.o -c /top/t.cpp",
                                           "lacks -Wall; lacks -Wextra"),
    "no -Werror": ("/usr/bin/c++ -Wall -Wextra -o a.o -c /top/a.cpp", "lacks -Werror"),
    "-w": (GOOD + " -w", "switches warnings off: -w"),
    "a warning off for the unit": (GOOD + " -Wno-unused-parameter", "switches warnings off: -Wno-unused-parameter"),
    "errors off": (GOOD + " -Wno-error", "switches warnings off: -Wno-error"),
    "-Wall as part of another flag": ("/usr/bin/c++ -Werror -Wall-ish -Wextra -c /top/a.cpp", "lacks -Wall"),
}

ALLOWED = {
    "a command": {"command": GOOD, "file": "/top/a.cpp"},
    "arguments": {"arguments": GOOD.split(), "file": "/top/a.cpp"},
    "a flag beside them": {"command": GOOD + " -Wshadow", "file": "/top/a.cpp"},
}


def run(entries):
    with tempfile.TemporaryDirectory() as top:
        path = os.path.join(top, "compile_commands.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(entries, f)
        done = subprocess.run([sys.executable, check, path, *WANTED], capture_output=True, text=True)
        return done.returncode, done.stdout


failures = []
for what, (command, message) in REFUSED.items():
    # Among good units, the one without the flags is named.
    code, out = run([{"command": GOOD, "file": "/top/b.cpp"}, {"command": command, "file": "/top/bad.cpp"}])
    if code != 1 or f"/top/bad.cpp: {message}\n" not in out or "/top/b.cpp" in out:
        failures.append(f"refused {what}: exit {code}, {out!r}")
for what, entry in ALLOWED.items():
    code, out = run([entry])
    if code != 0:
        failures.append(f"allowed {what}: exit {code}, {out!r}")
code, out = run([])
if code != 1:
    failures.append(f"refused an empty list: exit {code}, {out!r}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
