#!/usr/bin/python3
"""tools/git-hooks/commit-msg refuses each message shape it names and lets the others through (a CTest test).

    CommitMsgTest.py <path of commit-msg>
"""
import os
import subprocess
import sys
import tempfile

hook = sys.argv[1]
BODY = "\n\nThe reason, in a sentence or two.\n"

REFUSED = {
    "an empty message": "",
    "only comments": "# Please enter the commit message\n",
    "a subject of 73 characters": "x" * 73 + BODY,
    "a subject of 73 Cyrillic characters": "я" * 73 + BODY,
    "a subject without a body": "Main window: the coatings command opens the module\n",
    "a body right below the subject": "Subject of the change\nThe body without its empty line.\n",
    "an empty body": "Subject of the change\n\n   \n\n",
    "a subject of blanks": "   \n\nA body.\n",
}

ALLOWED = {
    "a subject of 72 characters": "x" * 72 + BODY,
    "a subject of 72 Cyrillic characters": "я" * 72 + BODY,
    "comments and the diff below": "Subject\n\nWhy.\n# a comment\n# ------------------------ >8 ------------------------\n"
                                   "diff --git a/x b/x\n" + "y" * 100 + "\n",
    "a body of several paragraphs": "Subject\n\nWhy, first.\n\nAnd then.\n",
    "a merge git wrote": "Merge branch 'main' into i107\n",
    "a revert git wrote": "Revert \"" + "x" * 80 + "\"\n\nThis reverts commit abc.\n",
    "a fixup": "fixup! " + "x" * 80 + "\n",
}


def run(message):
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", delete=False) as f:
        f.write(message)
    try:
        result = subprocess.run([hook, f.name], capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    finally:
        os.unlink(f.name)
    return result


failures = []
for name, message in REFUSED.items():
    result = run(message)
    if result.returncode == 0:
        failures.append(f"{name}: passed")
    elif "commit-msg:" not in result.stderr:
        failures.append(f"{name}: refused without saying why ({result.stderr!r})")
for name, message in ALLOWED.items():
    result = run(message)
    if result.returncode != 0:
        failures.append(f"{name}: refused ({result.stderr.strip()})")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
