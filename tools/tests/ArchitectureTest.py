#!/usr/bin/python3
"""tools/check-architecture refuses each include against the map of a small tree of its own and lets the others
through (a CTest test); a map it cannot read ends it with 2.

    ArchitectureTest.py <path of check-architecture>
"""
import pathlib
import subprocess
import sys
import tempfile

check = sys.argv[1]

MAP = """# Architecture

## Layout

Each group's folders are listed from the bottom up.

| folder | for |
|---|---|
| `platform` | the top's own header |
| `platform/files` | files |
| `platform/testing` | what tests share |
| `app/base`, `…/units` | the base; units |
| `app/catalog` | the catalog |
| `app/admin` | the administration |
| `plug` | a plug-in |
| `outside/*` | stand-ins |

Across groups: every product may use the platform.

| folders | may also use |
|---|---|
| `app`, `plug` | `platform`, `outside/lib` |
| `outside/*` | `platform` |
| `outside/host` | `plug/Abi.h` (its entry points) |
| `**/tests` | `platform/testing`, `outside/*` |

## app/catalog

| folder | for | uses |
|---|---|---|
| `core` | the ground | layers above |
| `search` | search | `core` |
| `wizards` | wizards | `search` |
| `glossary` | the glossary | `core` |
| (the folder) | the main window | all |
"""

UNITS = ["platform/files", "platform/testing", "app/base", "app/base/units", "app/catalog", "app/catalog/core",
         "app/catalog/search", "app/catalog/wizards", "app/catalog/glossary", "app/admin", "plug", "outside/lib",
         "outside/host", "outside/other"]
HEADERS = ["platform/P.h", "platform/files/F.h", "platform/testing/T.h", "app/base/B.h", "app/base/units/U.h",
           "app/catalog/C.h", "app/catalog/core/K.h", "app/catalog/search/S.h", "app/catalog/wizards/W.h",
           "app/catalog/glossary/G.h", "app/admin/A.h", "plug/Abi.h", "plug/Calc.h", "outside/lib/L.h",
           "outside/host/H.h", "outside/other/O.h"]

# (the file that includes, what it includes)
REFUSED = {
    "a folder using one below it": ("app/base/B.cpp", "app/catalog/C.h"),
    "the first of a row using the second": ("app/base/B.cpp", "app/base/units/U.h"),
    "a product using another": ("plug/Calc.cpp", "app/base/B.h"),
    "the platform using a product": ("platform/files/F.cpp", "app/base/B.h"),
    "a product using a stand-in no row names": ("app/admin/A.cpp", "outside/other/O.h"),
    "a stand-in using more of a product than its row names": ("outside/host/H.cpp", "plug/Calc.h"),
    "a feature using one it does not name": ("app/catalog/search/S.cpp", "app/catalog/wizards/W.h"),
    "a feature using a sibling of what it names": ("app/catalog/wizards/W.cpp", "app/catalog/glossary/G.h"),
    "a feature using its folder's main window": ("app/catalog/core/K.cpp", "app/catalog/C.h"),
    "a feature using a folder below its own": ("app/catalog/core/K.cpp", "app/admin/A.h"),
    "a test using a folder below its own": ("app/base/tests/BTest.cpp", "app/admin/A.h"),
    "a feature's test using the main window": ("app/catalog/search/tests/STest.cpp", "app/catalog/C.h"),
    "a test of the platform using a product": ("platform/files/tests/FTest.cpp", "app/base/B.h"),
}

ALLOWED = {
    "a folder using one above it": ("app/admin/A.cpp", "app/catalog/C.h"),
    "the second of a row using the first": ("app/base/units/U.cpp", "app/base/B.h"),
    "a product using the platform": ("plug/Calc.cpp", "platform/files/F.h"),
    "a product using the group's top folder of the platform": ("app/base/B.cpp", "platform/P.h"),
    "a product using a stand-in its row names": ("app/base/B.cpp", "outside/lib/L.h"),
    "stand-ins using one another": ("outside/host/H.cpp", "outside/lib/L.h"),
    "a stand-in using the header its row names": ("outside/host/H.cpp", "plug/Abi.h"),
    "a test using what tests share": ("app/base/tests/BTest.cpp", "platform/testing/T.h"),
    "a test using a stand-in": ("plug/tests/CalcTest.cpp", "outside/other/O.h"),
    "a feature using what it names through another": ("app/catalog/wizards/W.cpp", "app/catalog/core/K.h"),
    "a feature using the layers above its folder": ("app/catalog/search/S.cpp", "app/base/units/U.h"),
    "the main window using every feature": ("app/catalog/C.cpp", "app/catalog/glossary/G.h"),
    "a feature's test using its feature": ("app/catalog/search/tests/STest.cpp", "app/catalog/search/S.h"),
    "a folder's own header": ("app/admin/A.cpp", "app/admin/A.h"),
    "an include of no group": ("app/admin/A.cpp", "QString"),
}

# Includes against the map in every spelling the compiler reads: (the file, its text, the path printed, its line).
SPELLINGS = {
    "in angle brackets": ("plug/Calc.cpp", '#include <app/base/B.h>\n', "app/base/B.h", 1),
    "relative to the including file": ("plug/Calc.cpp", '#include "../app/base/B.h"\n', "../app/base/B.h", 1),
    "relative from a deeper folder": ("app/base/units/U.cpp", '#include "../../catalog/C.h"\n', "../../catalog/C.h", 1),
    "with a comment inside": ("plug/Calc.cpp", '// x\n#include /*x*/ "app/base/B.h"\n', "app/base/B.h", 2),
    "with spaces after the hash": ("plug/Calc.cpp", '#  include\t"app/base/B.h"\n', "app/base/B.h", 1),
    "continued on the next line": ("plug/Calc.cpp", '#include \\\n  "app/base/B.h"\n', "app/base/B.h", 1),
    "after a comment of several lines": ("plug/Calc.cpp", '/* a\n b */\n#include "app/base/B.h"\n', "app/base/B.h", 3),
}
# What only looks like an include: in a comment or a string.
NO_INCLUDES = {
    "in a line comment": ("plug/Calc.cpp", '// #include "app/base/B.h"\n'),
    "in a block comment": ("plug/Calc.cpp", '/*\n#include "app/base/B.h"\n*/\n'),
    "in a string": ("plug/Calc.cpp", 'const char* s = "#include \\"app/base/B.h\\"";\n'),
    "a header beside the file of the same name as one of the tree": ("plug/Calc.cpp", '#include "base/B.h"\n'),
}

# The links of the build against the same map: (the CMakeLists files, the link printed, or None where it may link).
TARGETS = {
    "app/base/CMakeLists.txt": "suite_library(app_base SOURCES B.cpp)\n",
    "app/catalog/CMakeLists.txt": "suite_library(app_catalog SOURCES C.cpp LIBS app_base)\n",
    "app/admin/CMakeLists.txt": "suite_library(app_admin SOURCES A.cpp LIBS app_catalog)\n",
    "outside/other/CMakeLists.txt": "suite_library(outside_other SOURCES O.cpp)\n",
    "outside/lib/CMakeLists.txt": "suite_library(outside_lib SOURCES L.cpp)\n",
}
LINKS = {
    "a folder's library linking one below it": (
        {"app/base/CMakeLists.txt": "suite_library(app_base SOURCES B.cpp\n  LIBS app_admin)\n"},
        "app/base/CMakeLists.txt:1: app_base links app_admin"),
    "a product linking another's library": (
        {"plug/CMakeLists.txt": "suite_plugin(plug SOURCES Calc.cpp LIBS app_base Qt6::Core)\n"},
        "plug/CMakeLists.txt:1: plug links app_base"),
    "a link by target_link_libraries": (
        {"plug/CMakeLists.txt": "add_library(plug Calc.cpp)\n# a comment (with app_base)\n"
                                "target_link_libraries(plug PRIVATE app_base)\n"},
        "plug/CMakeLists.txt:3: plug links app_base"),
    "a link inside a generator expression": (
        {"plug/CMakeLists.txt": 'add_library(plug SHARED Calc.cpp)\n'
                                'target_link_libraries(plug PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,app_base>")\n'},
        "plug/CMakeLists.txt:2: plug links app_base"),
    "a product linking a stand-in no row names": (
        {"app/admin/CMakeLists.txt": "suite_library(app_admin SOURCES A.cpp LIBS outside_other)\n"},
        "app/admin/CMakeLists.txt:1: app_admin links outside_other"),
    "a folder's test program linking a folder below it": (
        {"app/base/CMakeLists.txt": "suite_library(app_base SOURCES B.cpp)\n"
                                    "suite_tests(app_base_tests SOURCES tests/BTest.cpp LIBS app_base app_admin)\n"},
        "app/base/CMakeLists.txt:2: app_base_tests links app_admin"),
    "a folder's benchmark linking a folder below it, its sources named by a variable": (
        {"app/base/CMakeLists.txt": "suite_library(app_base SOURCES B.cpp)\n"
                                    "suite_benchmark(app_base_bench SOURCES ${bench} LIBS app_catalog)\n"},
        "app/base/CMakeLists.txt:2: app_base_bench links app_catalog"),
    "a library linking one above it": (
        {}, None),
    "a product linking a stand-in its row names": (
        {"app/admin/CMakeLists.txt": "suite_library(app_admin SOURCES A.cpp LIBS outside_lib)\n"}, None),
    "a test program linking a stand-in": (
        {"app/admin/CMakeLists.txt": "suite_library(app_admin SOURCES A.cpp)\n"
                                     "suite_tests(app_admin_tests SOURCES tests/ATest.cpp LIBS app_admin outside_other)\n"},
        None),
}

# A file in a folder of no map row, and a folder of the build that the map does not name.
UNNAMED = {
    "a source folder no row holds": ("app/extra/E.cpp", "app/extra is in no folder of the map"),
    "a feature folder no table names": ("app/catalog/newer/CMakeLists.txt",
                                        "app/catalog/newer: a folder of the build that the map does not name"),
}

# The map itself unreadable: (what in it is replaced, by what).
BROKEN_MAPS = {
    "a row naming no folder": ("| `app/admin` |", "| `app/adm` |"),
    "a `…/x` that is no folder": ("`app/base`, `…/units`", "`app/base`, `…/unit`"),
    "a feature table naming no folder": ("| `glossary` |", "| `glossar` |"),
    "a uses cell in other words": ("| `search` | search | `core` |", "| `search` | search | the core |"),
    "no paragraph Across groups": ("Across groups:", "Between groups:"),
}


def run(files, map_text=MAP):
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        (root / "docs").mkdir()
        (root / "docs" / "architecture.md").write_text(map_text, encoding="utf-8")
        for unit in UNITS:
            (root / unit).mkdir(parents=True, exist_ok=True)
            (root / unit / "CMakeLists.txt").write_text("")
        for header in HEADERS:
            (root / header).write_text("#pragma once\n")
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        done = subprocess.run([sys.executable, check, str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


failures = []
code, out = run({})
if code != 0:
    failures.append(f"the tree alone: exit {code}, {out!r}")
for what, (source, header) in REFUSED.items():
    code, out = run({source: f'// {what}\n#include "{header}"\n'})
    if code != 1 or f"{source}:2: includes {header}: " not in out:
        failures.append(f"refused {what}: exit {code}, {out!r}")
for what, (source, header) in ALLOWED.items():
    code, out = run({source: f'// {what}\n#include "{header}"\n'})
    if code != 0:
        failures.append(f"allowed {what}: exit {code}, {out!r}")
for what, (source, text, printed, line) in SPELLINGS.items():
    code, out = run({source: text})
    if code != 1 or f"{source}:{line}: includes {printed}: " not in out:
        failures.append(f"refused an include {what}: exit {code}, {out!r}")
for what, (source, text) in NO_INCLUDES.items():
    files = {source: text}
    if "beside" in what:
        files["plug/base/B.h"] = "#pragma once\n"
    code, out = run(files)
    if code != 0:
        failures.append(f"allowed {what}: exit {code}, {out!r}")
for what, (lists, said) in LINKS.items():
    code, out = run({**TARGETS, **lists})
    if said is None and code != 0:
        failures.append(f"allowed {what}: exit {code}, {out!r}")
    if said is not None and (code != 1 or f"{said}: " not in out):
        failures.append(f"refused {what}: exit {code}, {out!r}")
for what, (name, said) in UNNAMED.items():
    code, out = run({name: "// nothing named\n"})
    if code != 1 or said not in out:
        failures.append(f"refused {what}: exit {code}, {out!r}")
for what, (old, new) in BROKEN_MAPS.items():
    assert old in MAP, old
    code, out = run({}, MAP.replace(old, new))
    if code != 2 or not out.startswith("docs/architecture.md: "):
        failures.append(f"unreadable {what}: exit {code}, {out!r}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
