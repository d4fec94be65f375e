#!/usr/bin/env python3
"""Growth of the outline walks from 10^4 to 10^5 items.

Runs core_bench's outline benchmarks with repetitions in random order (so
that a slow spell of a shared machine falls on every case alike) and prints,
for each walk, the time of one design of 10^5 items over that of one design
of 10^4, and over that of a design of 10^4 walked among ten (the same memory
as one of 10^5), by the fastest and by the middle repetition.

  bench/growth.py [core_bench] [--repetitions N] [--cpu K] [--filter RE]
"""
import argparse
import collections
import json
import subprocess
import sys

WALKS = ("BM_PlainPass|BM_RemoveReversedDoubles|BM_TightestTurnOutline|BM_FindHolesWalk|"
         "BM_ChainFromPoint|BM_OutlineOfTree|BM_AreaCommand")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default="build/release/bench/core_bench")
    ap.add_argument("--repetitions", type=int, default=8)
    ap.add_argument("--cpu", default=None, help="run pinned to this CPU (taskset)")
    ap.add_argument("--filter", default=WALKS)
    a = ap.parse_args()
    cmd = [a.binary, "--benchmark_filter=" + a.filter, "--benchmark_repetitions=%d" % a.repetitions,
           "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"]
    if a.cpu is not None:
        cmd = ["taskset", "-c", a.cpu] + cmd
    run = subprocess.run(cmd, capture_output=True, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        return run.returncode
    times = collections.defaultdict(list)
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name, n, designs = b["run_name"].split("/")[:3]
        times[name, int(n.split(":")[1]), int(designs.split(":")[1])].append(b["real_time"])
    print("%-26s %9s %9s %9s | %-13s | %-13s" % ("ms (fastest)", "1 x 10^4", "10 x 10^4", "10^5",
                                                  "fastest: 1, 10", "middle: 1, 10"))
    for name in sorted({k[0] for k in times}):
        one, ten, big = (sorted(times[name, n, d]) for n, d in ((10000, 1), (10000, 10), (100000, 1)))
        mid = lambda v: v[len(v) // 2]
        print("%-26s %9.3f %9.3f %9.2f | %5.1fx %5.1fx | %5.1fx %5.1fx" %
              (name, one[0], ten[0], big[0], big[0] / one[0], big[0] / ten[0],
               mid(big) / mid(one), mid(big) / mid(ten)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
