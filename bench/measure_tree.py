#!/usr/bin/env python3
"""Runs a command and measures it with every process below it, also those whose parents end
before them (they are handed to this process, a child subreaper, and reaped here).
Writes "CPU_SECONDS MAX_RSS_KB EXIT_CODE" to RESULT: user + system time of all of them, and
the largest peak memory of one of them. Usage: measure_tree.py RESULT COMMAND [ARG...]"""
import ctypes
import os
import sys

PR_SET_CHILD_SUBREAPER = 36
libc = ctypes.CDLL(None, use_errno=True)
if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
    sys.exit("prctl(PR_SET_CHILD_SUBREAPER) failed")
top = os.fork()
if top == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
cpu, rss, code = 0.0, 0, 0
while True:
    try:
        pid, status, usage = os.wait4(-1, 0)
    except ChildProcessError:
        break
    cpu += usage.ru_utime + usage.ru_stime
    rss = max(rss, usage.ru_maxrss)
    if pid == top:
        code = os.waitstatus_to_exitcode(status)
with open(sys.argv[1], "w") as result:
    print(f"{cpu:.3f} {rss} {code}", file=result)
