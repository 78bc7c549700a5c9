#!/usr/bin/env python3
"""Peak memory of a command and every process it starts.

Prints two numbers in MiB and the seconds taken:
- tree: the largest sum of resident memory (VmRSS) over the command and all
  its descendants at one moment, sampled every INTERVAL seconds (default
  0.01) from /proc. Processes that run at the same time, as a pipeline's
  do, count together. A peak shorter than the interval can be missed, so
  this is a lower bound; on a long run it is close.
- largest: the largest peak resident memory of any single process of the
  tree (the kernel's ru_maxrss over waited-for descendants), exact.
Pages shared between processes count once per process in tree.

Usage: bench/peak_memory.py [--interval S] COMMAND [ARG]...
"""
import os
import resource
import subprocess
import sys
import time


def tree_rss(root):
    """Resident bytes of root and its descendants, from /proc."""
    parent, rss = {}, {}
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % name, 'rb') as f:
                stat = f.read()
            with open('/proc/%s/statm' % name, 'rb') as f:
                resident = int(f.read().split()[1])
        except (OSError, IndexError, ValueError):
            continue
        # The command name may hold spaces and parentheses: fields follow the last ')'.
        fields = stat[stat.rindex(b')') + 2:].split()
        pid = int(name)
        parent[pid] = int(fields[1])
        rss[pid] = resident * os.sysconf('SC_PAGE_SIZE')
    total = 0
    for pid in rss:
        p = pid
        while p > 1 and p != root:
            p = parent.get(p, 0)
        if p == root:
            total += rss[pid]
    return total


def main():
    args = sys.argv[1:]
    interval = 0.01
    if args[:1] == ['--interval']:
        interval = float(args[1])
        args = args[2:]
    start = time.monotonic()
    child = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    peak = 0
    while child.poll() is None:
        peak = max(peak, tree_rss(child.pid))
        time.sleep(interval)
    seconds = time.monotonic() - start
    largest = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
    print('%.1f %.1f %.2f %d' % (peak / 2**20, largest / 2**20, seconds, child.returncode))


if __name__ == '__main__':
    main()
