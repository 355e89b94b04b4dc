#!/usr/bin/env python3
"""Times a difference guard over elements of a clock array against the same guard over
scalar clocks.

Usage: scripts/clock-array-benchmark.py [--server PATH] [--bounds 30] [--repeat 3]
       scripts/clock-array-benchmark.py --print VARIANT [--bounds R]

Three processes: P1 resets clock 0 every 1 to 4 time units and flips ci, P2 resets clock 1
every 2 to 3 units and moves v through [-R, R], P3 cycles L0 -> L1 -> L2 -> L3 -> L0 with
the invariant clock 2 <= 5 everywhere, the guard of L0 -> L1 a difference against v, and a
reset of clock 2 on L3 -> L0; L3 -> L4 needs clock 2 > 5, so `E<> P3.L4` is false. The
variants: "scalar" (clocks c0, c1, c2, guard c0 - c1 > v), "constant" (clock c[3], guard
c[0] - c[1] > v) and "variable" (guard c[ci] - c[2] > v). Each document is checked in a
fresh server; the best wall time of the repeats is printed with the verdict. --print writes
the request stream of one variant (the form of the protocol session)."""

import argparse
import os
import subprocess
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

VARIANTS = ("scalar", "constant", "variable")


def document(variant, bound):
    if variant == "scalar":
        clocks = ["c0", "c1", "c2"]
        declaration = "clock c0, c1, c2;"
        guard = "c0 - c1 &gt; v"
    else:
        clocks = ["c[0]", "c[1]", "c[2]"]
        declaration = "clock c[3];"
        guard = "c[0] - c[1] &gt; v" if variant == "constant" else "c[ci] - c[2] &gt; v"
    declaration += " int[-%d,%d] v; int[0,2] ci;" % (bound, bound)

    def location(ident, name, invariant=None):
        label = '<label kind="invariant">%s</label>' % invariant if invariant else ""
        return '  <location id="%s"><name>%s</name>%s</location>\n' % (ident, name, label)

    def edge(source, target, guard=None, assign=None):
        labels = ""
        if guard:
            labels += '<label kind="guard">%s</label>' % guard
        if assign:
            labels += '<label kind="assignment">%s</label>' % assign
        return '  <transition><source ref="%s"/><target ref="%s"/>%s</transition>\n' % (source, target, labels)

    c0, c1, c2 = clocks
    t1 = ("<template><name>T1</name>\n" + location("a", "L0", c0 + " &lt;= 4") + '  <init ref="a"/>\n' +
          edge("a", "a", c0 + " &gt;= 1", c0 + " := 0, ci := (ci + 1) % 2") + "</template>\n")
    t2 = ("<template><name>T2</name>\n" + location("a", "L0", c1 + " &lt;= 3") + '  <init ref="a"/>\n' +
          edge("a", "a", "v &lt; %d" % bound, "v := v + 1") +
          edge("a", "a", "v &gt; -%d" % bound, "v := v - 1") +
          edge("a", "a", c1 + " &gt;= 2", c1 + " := 0") + "</template>\n")
    t3 = ("<template><name>T3</name>\n" +
          "".join(location("l%d" % k, "L%d" % k, c2 + " &lt;= 5") for k in range(4)) +
          location("l4", "L4") + '  <init ref="l0"/>\n' +
          edge("l0", "l1", guard) + edge("l1", "l2") + edge("l2", "l3") +
          edge("l3", "l0", None, c2 + " := 0") + edge("l3", "l4", c2 + " &gt; 5") + "</template>\n")
    return ('<?xml version="1.0" encoding="utf-8"?>\n<nta>\n<declaration>%s</declaration>\n%s%s%s'
            "<instantiation>P1 := T1(); P2 := T2(); P3 := T3();</instantiation>\n"
            "<system>system P1, P2, P3;</system>\n</nta>\n" % (declaration, t1, t2, t3))


def request(variant, bound):
    return "newXMLSystem2\n%s.\nmodelCheck\nE<> P3.L4\n.\n" % document(variant, bound)


def run(server, text):
    start = time.monotonic()
    reply = subprocess.run([server], input=(text + "quit\n").encode(), stdout=subprocess.PIPE, check=False).stdout
    elapsed = time.monotonic() - start
    lines = reply.decode(errors="replace").split("\n")
    # The verdict is the line after the last "ok".
    verdict = "?"
    for k in range(len(lines) - 1):
        if lines[k] == "ok":
            verdict = lines[k + 1]
    return elapsed, verdict


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", default=os.path.join(root, "build", "release", "server", "ostrel-server"))
    ap.add_argument("--bounds", default="30")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--print", choices=VARIANTS)
    args = ap.parse_args()
    if args.print:
        print(request(args.print, int(args.bounds.split(",")[0])), end="")
        return
    print("%-9s %5s %9s  %s" % ("variant", "R", "wall s", "verdict"))
    for bound in (int(b) for b in args.bounds.split(",")):
        for variant in VARIANTS:
            runs = [run(args.server, request(variant, bound)) for _ in range(args.repeat)]
            print("%-9s %5d %9.2f  %s" % (variant, bound, min(t for t, _ in runs), runs[0][1]))


if __name__ == "__main__":
    main()
