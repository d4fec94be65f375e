#!/usr/bin/env python3
"""Every file path a document names in backquotes exists in the tree, so the
map cannot drift from the code unnoticed.
Usage: docs_paths.py SOURCE-FOLDER DOCUMENT ..."""
import glob
import os
import re
import sys

TOP = ("core|korvid|iface|plot|mfg|3d|app|tools|ui|defaults|db|platform|bulletor|localert|res|data|"
       "tests|bench|scripts|docs|examples|cmake")
PATH = re.compile(r"`((?:%s)/[A-Za-z0-9_./*+-]+)`" % TOP)

root = sys.argv[1]
missing = []
for doc in sys.argv[2:]:
    with open(os.path.join(root, doc), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            for path in PATH.findall(line):
                path = path.rstrip(".")
                # A module is named without its extension: its header or
                # its source will do.
                full = os.path.join(root, path)
                if not (glob.glob(full) or glob.glob(full + ".h") or glob.glob(full + ".cpp")):
                    missing.append("%s:%d: %s" % (doc, number, path))
for m in missing:
    print(m)
print("%d paths missing" % len(missing))
sys.exit(1 if missing else 0)
