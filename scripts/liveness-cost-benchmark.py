#!/usr/bin/env python3
"""Times liveness queries on two small model families whose cost once grew out of
proportion, each query in a fresh server process (wall time and peak memory).

Usage: scripts/liveness-cost-benchmark.py [--server PATH] [--limit SECONDS]
       [--chain 20,24,26] [--reset 1000,2000,3000] [--kind committed|urgent]
       [--reductions 1,2] [--value R] [--write-chain K] [--write-reset C]

chain K: one process, one clock, K diamonds of committed (or urgent) locations
D_i -> A_i -> D_i+1 and D_i -> B_i -> D_i+1, the last D_K -> END; asked
E[] not P.END, A<> P.END and P.D0 --> P.END under each reduction.
reset C: one process, clocks x and y, invariant x <= 3 and one loop guarded x >= 2 that
sets x := R (default 1); asked E[] P.y <= C.
--write-chain / --write-reset print the document alone (for test fixtures)."""

import argparse
import os
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "examples"))
import generate  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchmark  # noqa: E402


def chain(k, kind="committed"):
    """The chain as a compact document, one element a line."""
    flag = "<%s/>" % kind
    locations, edges = [], []

    def location(name, marked=True):
        locations.append('<location id="%s"><name>%s</name>%s</location>' % (name, name, flag if marked else ""))
        return name

    d = location("D0")
    for i in range(k):
        a, b, nxt = location("A%d" % i), location("B%d" % i), location("D%d" % (i + 1))
        for m in (a, b):
            edges += [(d, m), (m, nxt)]
        d = nxt
    edges.append((d, location("END", False)))
    return ("<nta><template><name>P</name><declaration>clock x;</declaration>\n%s\n<init ref=\"D0\"/>\n%s\n"
            "</template><system>system P;</system></nta>\n" % (
                "\n".join(locations),
                "\n".join('<transition><source ref="%s"/><target ref="%s"/></transition>' % e for e in edges)))


def reset(value=1):
    t = generate.Template("P", declaration="clock x, y;")
    a = t.location("L", invariant="x <= 3", init=True)
    t.edge(a, a, guard="x >= 2", assign="x := %d" % value)
    return generate.document("", [t], "", "system P;")


def run(server, document, query, options, limit):
    # The shared runner kills a run after three times its limit.
    elapsed, peak, verdict = benchmark.run(server, document, query, options, limit / 3.0)
    if elapsed is None:
        return limit, 0.0, "no answer in %g s" % limit
    return elapsed, peak, verdict


def report(name, query, options, result):
    elapsed, peak, verdict = result
    print("%-16s %-22s %-12s %9.2f %9.1f  %s" % (name, query, " ".join(options), elapsed, peak, verdict))
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", default=os.path.join(root, "build", "release", "server", "ostrel-server"))
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--chain", default="20,24,26")
    ap.add_argument("--reset", default="1000,2000,3000")
    ap.add_argument("--kind", default="committed")
    ap.add_argument("--reductions", default="1,2")
    ap.add_argument("--value", type=int, default=1)
    ap.add_argument("--write-chain", type=int)
    ap.add_argument("--write-reset", type=int)
    args = ap.parse_args()
    if args.write_chain is not None:
        sys.stdout.write(chain(args.write_chain, args.kind))
        return
    if args.write_reset is not None:
        sys.stdout.write(reset(args.value))
        return
    print("%-16s %-22s %-12s %9s %9s  %s" % ("model", "query", "options", "wall s", "peak MiB", "verdict"))
    for k in (int(s) for s in args.chain.split(",") if s):
        document = chain(k, args.kind)
        for reduction in args.reductions.split(","):
            options = ["reduction %s" % reduction]
            for query in ("E[] not P.END", "A<> P.END", "P.D0 --> P.END"):
                report("chain %s %d" % (args.kind[0], k), query, options,
                       run(args.server, document, query, options, args.limit))
    for c in (int(s) for s in args.reset.split(",") if s):
        document = reset(args.value)
        query = "E[] P.y <= %d" % c
        report("reset %d" % args.value, query, [], run(args.server, document, query, [], args.limit))


if __name__ == "__main__":
    main()
