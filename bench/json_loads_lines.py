#!/usr/bin/env python3
"""json_loads_lines.py FILE: the time Python takes to read FILE a line at a
time and json.loads each line: the yardstick of voveved-analyse-hour-bench.
Prints "python-seconds S lines N"."""
import json
import sys
import time

start = time.perf_counter()
lines = 0
with open(sys.argv[1], "rb") as recording:
    for line in recording:
        json.loads(line)
        lines += 1
print("python-seconds %.3f lines %d" % (time.perf_counter() - start, lines))
