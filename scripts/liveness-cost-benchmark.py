#!/usr/bin/env python3
"""Times liveness queries whose cost once grew out of proportion, each beside a convex twin
(the same search over a convex formula, or over a plainer model), each query in a fresh
server process. Reports CPU seconds (user + system of the server process), peak resident
memory and the verdict of both, the ratio workload / twin and the growth of each from the
previous size of the same row. A run past --limit CPU seconds is ended and reported as
"no answer in N s"; one past --memory MiB of address space answers "Out of memory".

Usage: scripts/liveness-cost-benchmark.py [--server PATH] [--limit SECONDS] [--memory MIB]
       [--jobs N] [--family 1a,3,...] [--size FAMILY=N,M ...]
       [--chain 20,24,26] [--reset 1000,2000,3000] [--kind committed|urgent]
       [--reductions 1,2] [--value R] [--write-chain K] [--write-reset C]

Families (size C unless said otherwise; clocks x and y):
  chain  K committed (or urgent) diamonds D_i -> A_i | B_i -> D_i+1, then END, one clock;
         E[] not P.END, A<> P.END, P.D0 --> P.END under each reduction (sizes --chain)
  reset  one location, invariant x <= 3, loop x >= 2, x := R (--value, default 1);
         E[] P.y <= C (sizes --reset)
  1a     I (invariant y <= C) -> L with x := 0; L (invariant x <= 2), loop x >= 1, x := 0
  1b     one location L, invariant x <= 3, loop x >= 2, x := 1
  2a     1a with every constant of x raised by 20000000 (reset value beyond 2^24)
  2b     1a (and 1b) with 63 unused clocks declared beside x and y
  3      A (invariant x <= 3) -> B with guard x >= 2, B -> A with x := 1; B urgent
  4      Fischer's protocol of N processes (examples/generate.py, clocks Pi.x)
  5      one location, no edge; the union of k boxes
         Bi = (x >= i and x < i+1 and y >= i+1 and y < i+2); twin k = 1
--write-chain / --write-reset print the document alone (for test fixtures)."""

import argparse
import collections
import concurrent.futures
import os
import re
import signal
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


def global_clocks(extra):
    return "clock x, y;" + ("\nclock %s;" % ", ".join("u%d" % i for i in range(extra)) if extra else "")


def entry_loop(c, shift=0, extra=0):
    """I (invariant y <= c) -> L with x := shift; L (invariant x <= shift + 2) with a loop
    x >= shift + 1, x := shift. Global clocks, so queries name x and y alone."""
    t = generate.Template("P")
    i = t.location("I", invariant="y <= %d" % c, init=True)
    loop = t.location("L", invariant="x <= %d" % (shift + 2))
    t.edge(i, loop, assign="x := %d" % shift)
    t.edge(loop, loop, guard="x >= %d" % (shift + 1), assign="x := %d" % shift)
    return generate.document(global_clocks(extra), [t], "", "system P;")


def one_loop(extra=0):
    """The reset family's loop (x := 1) over global clocks."""
    t = generate.Template("P")
    loop = t.location("L", invariant="x <= 3", init=True)
    t.edge(loop, loop, guard="x >= 2", assign="x := 1")
    return generate.document(global_clocks(extra), [t], "", "system P;")


def round_trip(urgent, value=1):
    t = generate.Template("P", declaration="clock x, y;")
    a = t.location("A", invariant="x <= 3", init=True)
    b = t.location("B", urgent=urgent)
    t.edge(a, b, guard="x >= 2")
    t.edge(b, a, assign="x := %d" % value)
    return generate.document("", [t], "", "system P;")


def boxes_model():
    t = generate.Template("P")
    t.location("L", init=True)
    return generate.document("clock x, y;", [t], "", "system P;")


def boxes(k):
    return " or ".join("(x >= %d and x < %d and y >= %d and y < %d)" % (i, i + 1, i + 1, i + 2) for i in range(k))


# One row of the table: a workload and its twin. A query is written with C for the size (and
# C - d), U for the union of the size's boxes; a twin may change the model, the query or fix
# the size. A row without a twin query is one of the older families.
Workload = collections.namedtuple("Workload", "family model make query twin twin_model twin_make twin_size options")


def row(family, model, make, query, twin=None, twin_model="", twin_make=None, twin_size=None, options=()):
    return Workload(family, model, make, query, twin, twin_model, twin_make or make, twin_size, list(options))


def instance(query, size):
    query = re.sub(r"\bU\b", "(%s)" % boxes(size), query)
    return re.sub(r"\bC(?: - (\d+))?\b", lambda m: str(size - int(m.group(1) or 0)), query)


def label(query):
    return "`%s`" % re.sub(r"\bU\b", "(B0 or ... or Bk-1)", query)


def workloads(args):
    def constant(document):
        return lambda size: document

    loop, union, deadlock = "E[] y <= C", "E[] (y <= C and (x < 3 or x > 2))", "E[] (y <= C - 500 and not deadlock)"
    table = [row("chain", "chain %s, reduction %s" % (args.kind, r), lambda k: chain(k, args.kind), q,
                 options=["reduction %s" % r])
             for r in args.reductions.split(",") for q in ("E[] not P.END", "A<> P.END", "P.D0 --> P.END")]
    table += [
        row("reset", "loop x := %d" % args.value, constant(reset(args.value)), "E[] P.y <= C"),
        row("1a", "entry, loop x := 0", entry_loop, union, loop),
        row("1a", "entry, loop x := 0", entry_loop, deadlock, "E[] y <= C - 500"),
        row("1b", "loop x := 1", constant(one_loop()), "E[] (y <= C or x < 1)", loop),
        row("1b", "loop x := 1", constant(one_loop()), "E[] (y <= C or x - y > 2)", loop),
        row("1b", "loop x := 1", constant(one_loop()), "A<> (y > C and x <= 2)", "A<> y > C"),
        row("1b", "loop x := 1", constant(one_loop()), "P.L --> (y > C and x <= 2)", "P.L --> y > C"),
        row("2a", "1a raised by 20000000", lambda c: entry_loop(c, shift=20000000), union, loop),
        row("2a", "1a raised by 20000000", lambda c: entry_loop(c, shift=20000000), union, union,
            twin_model="1a as it is", twin_make=entry_loop),
        row("2b", "1a, 63 more clocks", lambda c: entry_loop(c, extra=63), union, loop),
        row("2b", "1a, 63 more clocks", lambda c: entry_loop(c, extra=63), union, union, twin_model="1a as it is", twin_make=entry_loop),
        row("2b", "1b, 63 more clocks", constant(one_loop(extra=63)), "E[] (y <= C or x < 1)", loop),
        row("3", "B urgent, x := 1", constant(round_trip(True)), "E[] P.y <= C", "E[] P.y <= C",
            twin_model="B ordinary", twin_make=constant(round_trip(False))),
        row("3", "B urgent, x := 1", constant(round_trip(True)), "E[] P.y <= C", "E[] P.y <= C",
            twin_model="one-location loop", twin_make=constant(reset())),
        row("3", "B urgent, x := 0", constant(round_trip(True, 0)), "E[] P.y <= C", "E[] P.y <= C",
            twin_model="B ordinary, x := 0", twin_make=constant(round_trip(False, 0))),
        row("4", "Fischer N", lambda n: generate.fischer(n)[0], "E[] (P1.x < 1 or P2.x > 3)", "E[] P1.x < 1"),
    ]
    table += [row("5", "k boxes", constant(boxes_model()), q, q, twin_model="k = 1", twin_size=1)
              for q in ("A<> U", "A[] U", "E[] not U", "P.L --> U")]
    return table


SIZES = {"1a": "3000,6000", "1b": "2000,4000", "2a": "300,600", "2b": "100,200", "3": "4000,8000",
         "4": "5,6", "5": "10,12,20"}


class Timer:
    """Runs queries in fresh server processes, each (document, query, options) once, up to
    jobs at a time. CPU seconds are the measure, so runs side by side compare fairly as
    long as the machine has a core for each."""

    def __init__(self, server, limit, memory, jobs):
        self.server, self.limit, self.memory = server, limit, memory
        self.pool = concurrent.futures.ThreadPoolExecutor(jobs)
        self.runs = {}

    def __call__(self, document, query, options):
        key = (document, query, tuple(options))
        if key not in self.runs:
            self.runs[key] = self.pool.submit(self.measure, document, query, options)
        return self.runs[key]

    def measure(self, document, query, options):
        # The CPU limit ends a run; the wall limit only guards against a server that waits.
        r = benchmark.measure(self.server, document, query, options, 10 * self.limit + 10, self.limit, self.memory)
        verdict, cpu = r.verdict, r.cpu
        if r.signal == signal.SIGXCPU:
            # The kernel's count reached the limit; the usage figures may lag it a little.
            verdict, cpu = "no answer in %g s" % self.limit, max(cpu, self.limit)
        elif r.signal:
            verdict = "killed (signal %d, wall %.0f s)" % (r.signal, r.wall)
        elif verdict.startswith("error: Out of memory"):
            verdict = "out of memory (%d MiB)" % self.memory
        return cpu, r.peak, verdict, verdict in ("T", "F", "M")


def seconds(result):
    cpu, _, _, answered = result
    return "%.2f" % cpu if answered else "> %.0f" % cpu


def ratio(a, b):
    """a / b, as a bound where a has no answer; "-" where b has none. CPU times below 10 ms
    count as 10 ms, so that a run too short to measure gives no ratio of zero or infinity."""
    if b is None or not b[3]:
        return "-"
    value = max(a[0], 0.01) / max(b[0], 0.01)
    return ("%.1f" if a[3] else "> %.0f") % value


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", default=os.path.join(root, "build", "release", "server", "ostrel-server"))
    ap.add_argument("--limit", type=float, default=60.0, help="CPU seconds per run")
    ap.add_argument("--memory", type=int, default=4096, help="MiB of address space per run")
    ap.add_argument("--jobs", type=int, default=1, help="runs side by side")
    ap.add_argument("--family", default="chain,reset,1a,1b,2a,2b,3,4,5")
    ap.add_argument("--size", action="append", default=[], metavar="FAMILY=N,M")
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
    sizes = dict(SIZES, chain=args.chain, reset=args.reset)
    for s in args.size:
        family, _, values = s.partition("=")
        sizes[family] = values
    families = args.family.split(",")
    timer = Timer(args.server, args.limit, args.memory, args.jobs)
    # Every run is asked for first, so that --jobs can run them side by side; the table is
    # printed in order as they end.
    table = []
    for w in (w for w in workloads(args) if w.family in families):
        for size in (int(s) for s in sizes[w.family].split(",") if s):
            twin_size = w.twin_size or size
            twin = timer(w.twin_make(twin_size), instance(w.twin, twin_size), w.options) if w.twin else None
            table.append((w, size, timer(w.make(size), instance(w.query, size), w.options), twin))

    print("| family | model | query | size | CPU s | MiB | verdict | twin | twin CPU s | twin MiB | twin verdict "
          "| ratio | growth | twin growth |")
    print("|---" * 14 + "|")
    previous = None
    for w, size, result, twin in table:
        result, twin = result.result(), twin and twin.result()
        if previous and previous[0] is not w:
            previous = None
        cells = [w.family, w.model, label(w.query), str(size), seconds(result), "%.1f" % result[1], result[2]]
        if twin:
            name = "same query" if w.twin == w.query else label(w.twin)
            cells += [name + (", " + w.twin_model if w.twin_model else ""),
                      seconds(twin), "%.1f" % twin[1], twin[2], ratio(result, twin)]
        else:
            cells += ["-"] * 5
        cells.append(ratio(result, previous[1]) if previous else "-")
        cells.append(ratio(twin, previous[2]) if previous and twin else "-")
        print("| " + " | ".join(cells) + " |")
        sys.stdout.flush()
        previous = (w, result, twin)


if __name__ == "__main__":
    main()
