#!/usr/bin/env python3
"""Times scaled twins of one model: every clock constant multiplied by F, so that the zone
graph is the unscaled one (F = 1) with its bounds scaled, and the work should not grow with
F. Each query runs in a fresh server process; CPU seconds (user + system of the server
process), peak resident memory, the verdict and the ratio to F = 1 are printed. A run past
--limit CPU seconds is ended and reported as "no answer in N s".

Usage: scripts/scaled-constants-benchmark.py [--server PATH] [--limit SECONDS]
       [--factors 1,64,256,1024,1365] [--write F]

The model: clock x; int[-1,3] i; int[0,1] j; int[-1,3] k. P0: L0 (invariant
x <= 786432 F), L1, L2 (urgent); L0 -> L1 guard x == F, k != 2, x := 0; L1 -> L0 x := F;
L2 -> L0 guard x <= (i + 0) F, k >= -1. P1 with clock y: L0 (invariant x - y < 262144 F),
L1 (invariant x <= 786432 F); L0 -> L0 guard i > 3 && i <= 1, i := i + 2; L1 -> L0 guard
x == 393216 F, j > 0; L0 -> L0 guard y >= (k + 1) F, y > (j + 0) F, y := 0; L0 -> L0 guard
x >= (k + 0) F. Query A[] (!(P0.L2) || (P1.y - x == (j * F))), true at every F. The query's
bound j * F takes two values; split at every integer of its range [0, F], the zone graph
grew with F (about 6 F states). 1365 is the largest F whose constants load (786432 F must
stay within 2^30 - 2). --write F prints the document alone (for test fixtures)."""

import argparse
import os
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "examples"))
import generate  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchmark  # noqa: E402


def scaled(f):
    p0 = generate.Template("P0")
    l0 = p0.location("L0", invariant="x <= %d" % (786432 * f), init=True)
    l1 = p0.location("L1")
    l2 = p0.location("L2", urgent=True)
    p0.edge(l0, l1, guard="x == %d && k != 2" % f, assign="x := 0")
    p0.edge(l1, l0, assign="x := %d" % f)
    p0.edge(l2, l0, guard="x <= (i + 0) * %d && k >= (-1)" % f)
    p1 = generate.Template("P1", declaration="clock y;")
    m0 = p1.location("L0", invariant="x - y < %d" % (262144 * f), init=True)
    m1 = p1.location("L1", invariant="x <= %d" % (786432 * f))
    p1.edge(m0, m0, guard="(i > 3) && (i <= 1)", assign="i := i + 2")
    p1.edge(m1, m0, guard="x == %d && j > 0" % (393216 * f))
    p1.edge(m0, m0, guard="y >= ((k + 1) * %d) && y > ((j + 0) * %d)" % (f, f), assign="y := 0")
    p1.edge(m0, m0, guard="x >= ((k + 0) * %d)" % f)
    return generate.document("clock x; int[-1,3] i; int[0,1] j; int[-1,3] k;", [p0, p1], "",
                             "system P0, P1;")


def query(f):
    return "A[] (!(P0.L2) || (P1.y - x == (j * %d)))" % f


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", default=os.path.join(root, "build", "release", "server", "ostrel-server"))
    ap.add_argument("--limit", type=float, default=30.0)
    ap.add_argument("--factors", default="1,64,128,256,1024,1365")
    ap.add_argument("--write", type=int)
    args = ap.parse_args()
    if args.write is not None:
        sys.stdout.write(scaled(args.write))
        return
    print("%6s %9s %10s %9s  %s" % ("F", "CPU s", "peak MiB", "/ F = 1", "verdict"))
    base = None
    for f in (int(s) for s in args.factors.split(",")):
        r = benchmark.measure(args.server, scaled(f), query(f), [], args.limit * 2, cpu_limit=args.limit)
        if r.signal:
            print("%6d %9s %10s %9s  no answer in %g s" % (f, "-", "-", "-", args.limit))
            continue
        base = r.cpu if base is None else base
        ratio = "%9.1f" % (r.cpu / base) if base > 0 else "%9s" % "-"
        print("%6d %9.3f %10.1f %s  %s" % (f, r.cpu, r.peak, ratio, r.verdict))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
