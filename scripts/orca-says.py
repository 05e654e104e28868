#!/usr/bin/python3
"""Prints what Orca said at each step: its debug log's SPEECH OUTPUT lines, grouped under the
steps named in a file of "HH:MM:SS.micro<TAB>name" lines (written by orca-check.sh)."""

import re
import sys

log_path, steps_path = sys.argv[1], sys.argv[2]
steps = []
with open(steps_path, encoding="utf-8") as steps_file:
    for line in steps_file:
        time, name = line.rstrip("\n").split("\t", 1)
        steps.append((time, name, []))

speech = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*)'\s*(\[?\{.*\}\]?)?$")
with open(log_path, encoding="utf-8", errors="replace") as log:
    for line in log:
        match = speech.match(line)
        if not match:
            continue
        time, said, _ = match.groups()
        for start, _, heard in reversed(steps):
            if start <= time:
                heard.append(said)
                break

for _, name, heard in steps:
    print("## " + name)
    for said in heard:
        print("    " + said)
