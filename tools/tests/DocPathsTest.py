#!/usr/bin/python3
"""tools/check-doc-paths refuses each path of a document that does not exist and lets the others through (a CTest
test), on a small tree of its own.

    DocPathsTest.py <path of check-doc-paths>
"""
import os
import pathlib
import subprocess
import sys
import tempfile

check = sys.argv[1]

FILES = ["materials/catalog/core/Extensions.h", "materials/catalog/CatalogWindows.h", "plugins/common/tables/a.csv",
         "tools/check-doc-paths"]

REFUSED = {
    "a moved header": ("docs/decisions.md", "`materials/catalog/PelvarIntegrator.h`"),
    "a folder gone": ("docs/architecture.md", "`materials/old/`"),
    "a relative path of no folder above": ("materials/modules/README.md", "`core/Extensions.h`"),
    "a README below docs' level": ("materials/catalog/README.md", "`../core/Nothing.h`"),
    "a pattern matching nothing": ("plugins/README.md", "`tables/*.csv`"),
}

ALLOWED = {
    "a path from the top": ("docs/decisions.md", "`materials/catalog/core/Extensions.h`"),
    "a folder": ("docs/architecture.md", "`tools/`"),
    "a path from a folder above": ("materials/modules/README.md", "`catalog/core/Extensions.h`"),
    "a path from the document's folder": ("materials/catalog/README.md", "`core/Extensions.h`"),
    "a path up a level": ("materials/catalog/core/README.md", "`../CatalogWindows.h`"),
    "a pattern": ("plugins/README.md", "`common/tables/*.csv`"),
    "a benchmark case": ("docs/benchmarks.md", "`om_bench/BM_RuntimeReadMember/100000`"),
    "an installed path": ("docs/decisions.md", "`/usr/share/nothing.h`"),
    "a key with a slash": ("ornil2/README.md", "`Zorvan/Vantrel/13`"),
    "a document outside docs and no README": ("materials/notes.md", "`materials/nothing.h`"),
}


def run(document, text):
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        for name in FILES:
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text("")
        (root / document).parent.mkdir(parents=True, exist_ok=True)
        (root / document).write_text(f"# A document\n\nSee {text} for it.\n", encoding="utf-8")
        done = subprocess.run([sys.executable, check, str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


failures = []
for what, (document, text) in REFUSED.items():
    code, out = run(document, text)
    if code != 1 or f"{document}:3: no such path: {text.strip('`')}" not in out:
        failures.append(f"refused {what}: exit {code}, {out!r}")
for what, (document, text) in ALLOWED.items():
    code, out = run(document, text)
    if code != 0:
        failures.append(f"allowed {what}: exit {code}, {out!r}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
