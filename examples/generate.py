#!/usr/bin/env python3
"""Writes the example models of this folder as XML documents in the old declaration
syntax, each with a query file (one query per block, with its expected verdict).

Usage: examples/generate.py [--out DIR] [--fischer N ...] [--csma N ...] [--trains N ...]
Without arguments it writes the default set into this folder."""

import argparse
import os
from xml.sax.saxutils import escape


class Template:
    def __init__(self, name, parameters="", declaration=""):
        self.name = name
        self.parameters = parameters
        self.declaration = declaration
        self.locations = []  # (id, name, invariant, urgent, committed)
        self.init = None
        self.edges = []  # (source, target, guard, sync, assign)

    def location(self, name, invariant="", urgent=False, committed=False, init=False):
        lid = "id%d" % len(self.locations)
        self.locations.append((lid, name, invariant, urgent, committed))
        if init:
            self.init = lid
        return lid

    def edge(self, source, target, guard="", sync="", assign=""):
        self.edges.append((source, target, guard, sync, assign))

    def xml(self):
        out = ["  <template>", "    <name>%s</name>" % self.name]
        if self.parameters:
            out.append("    <parameter>%s</parameter>" % escape(self.parameters))
        if self.declaration:
            out.append("    <declaration>%s</declaration>" % escape(self.declaration))
        for lid, name, invariant, urgent, committed in self.locations:
            out.append('    <location id="%s">' % lid)
            out.append("      <name>%s</name>" % name)
            if invariant:
                out.append('      <label kind="invariant">%s</label>' % escape(invariant))
            if urgent:
                out.append("      <urgent/>")
            if committed:
                out.append("      <committed/>")
            out.append("    </location>")
        out.append('    <init ref="%s"/>' % self.init)
        for source, target, guard, sync, assign in self.edges:
            out.append("    <transition>")
            out.append('      <source ref="%s"/>' % source)
            out.append('      <target ref="%s"/>' % target)
            for kind, text in (("guard", guard), ("synchronisation", sync), ("assignment", assign)):
                if text:
                    out.append('      <label kind="%s">%s</label>' % (kind, escape(text)))
            out.append("    </transition>")
        out.append("  </template>")
        return "\n".join(out)


def document(declaration, templates, instantiation, system):
    parts = ['<?xml version="1.0" encoding="utf-8"?>', "<nta>"]
    parts.append("  <declaration>%s</declaration>" % escape(declaration))
    parts.extend(t.xml() for t in templates)
    parts.append("  <instantiation>%s</instantiation>" % escape(instantiation))
    parts.append("  <system>%s</system>" % escape(system))
    parts.append("</nta>")
    return "\n".join(parts) + "\n"


def fischer(n, k=2, broken=False):
    """Fischer's mutual exclusion protocol. A process waits at least k after writing its
    id before it enters; the broken variant waits only more than k - 1, which lets a slow
    writer overwrite the id of a process already on its way in."""
    p = Template("P", "const pid", "clock x;")
    a = p.location("A", init=True)
    req = p.location("req", invariant="x <= %d" % k)
    wait = p.location("wait")
    cs = p.location("cs")
    p.edge(a, req, guard="id == 0", assign="x := 0")
    p.edge(req, wait, guard="x <= %d" % k, assign="x := 0, id := pid")
    p.edge(wait, req, guard="id == 0", assign="x := 0")
    p.edge(wait, cs, guard="x > %d, id == pid" % (k - 1 if broken else k))
    p.edge(cs, a, assign="id := 0")
    inst = "".join("P%d = P(%d);\n" % (i, i) for i in range(1, n + 1))
    system = "system %s;" % ", ".join("P%d" % i for i in range(1, n + 1))
    decl = "int[0,%d] id;\n" % n
    mutex = "A[] not (P1.cs and P2.cs)"
    queries = [
        (mutex, "F" if broken else "T"),
        ("E<> P1.cs", "T"),
        ("E<> P1.cs and P2.cs", "T" if broken else "F"),
        ("A[] not deadlock", "T"),
    ]
    return document(decl, [p], inst, system), queries


def csma(n, lam=26, sigma=2):
    """CSMA/CD: stations share a bus; a collision is detected within sigma, after which
    every station backs off. lam is the time a transmission takes."""
    decl = "chan begin, end, busy;\nbroadcast chan cd;\n"
    bus = Template("Bus", declaration="clock x;")
    idle = bus.location("idle", init=True)
    active = bus.location("active")
    collision = bus.location("collision", invariant="x < %d" % sigma)
    bus.edge(idle, active, sync="begin?", assign="x := 0")
    bus.edge(active, idle, sync="end?", assign="x := 0")
    bus.edge(active, active, guard="x >= %d" % sigma, sync="busy!")
    bus.edge(active, collision, guard="x < %d" % sigma, sync="begin?", assign="x := 0")
    bus.edge(collision, idle, guard="x < %d" % sigma, sync="cd!", assign="x := 0")
    st = Template("Station", declaration="clock x;")
    wait = st.location("wait", init=True)
    transm = st.location("transm", invariant="x <= %d" % lam)
    retry = st.location("retry", invariant="x < %d" % (2 * sigma))
    st.edge(wait, transm, sync="begin!", assign="x := 0")
    st.edge(wait, retry, sync="busy?", assign="x := 0")
    st.edge(wait, retry, sync="cd?", assign="x := 0")
    st.edge(wait, wait, sync="cd?", assign="x := 0")
    st.edge(transm, wait, guard="x == %d" % lam, sync="end!", assign="x := 0")
    st.edge(transm, retry, sync="cd?", assign="x := 0")
    st.edge(retry, transm, guard="x < %d" % (2 * sigma), sync="begin!", assign="x := 0")
    st.edge(retry, retry, guard="x < %d" % (2 * sigma), sync="busy?", assign="x := 0")
    st.edge(retry, retry, sync="cd?", assign="x := 0")
    inst = "".join("S%d = Station();\n" % i for i in range(1, n + 1))
    system = "system Bus, %s;" % ", ".join("S%d" % i for i in range(1, n + 1))
    queries = [
        ("E<> S1.transm and S2.transm", "T"),
        ("A[] not (S1.transm and S2.transm and Bus.idle)", "T"),
        ("A[] not deadlock", "T"),
    ]
    return document(decl, [bus, st], inst, system), queries


def train_gate(n):
    """A gate controller and n trains. A train approaching tells the gate, which closes
    within 10 time units; a train may only cross after 20, and leaves within 5 more."""
    decl = "chan appr, leave;\nint[0,%d] inside;\n" % n
    train = Template("Train", declaration="clock x;")
    far = train.location("far", init=True)
    near = train.location("near", invariant="x <= 30")
    cross = train.location("cross", invariant="x <= 35")
    train.edge(far, near, sync="appr!", assign="x := 0")
    train.edge(near, cross, guard="x >= 20")
    train.edge(cross, far, guard="x >= 25", sync="leave!")
    gate = Template("Gate", declaration="clock y;")
    up = gate.location("up", init=True)
    lowering = gate.location("lowering", invariant="y <= 10")
    down = gate.location("down")
    raising = gate.location("raising", invariant="y <= 10")
    gate.edge(up, lowering, sync="appr?", assign="y := 0, inside := inside + 1")
    gate.edge(lowering, down, guard="y >= 1")
    gate.edge(lowering, lowering, sync="appr?", assign="inside := inside + 1")
    gate.edge(down, down, guard="inside > 1", sync="leave?", assign="inside := inside - 1")
    gate.edge(down, down, sync="appr?", assign="inside := inside + 1")
    gate.edge(down, raising, guard="inside == 1", sync="leave?", assign="y := 0, inside := 0")
    gate.edge(raising, up, guard="y >= 1")
    gate.edge(raising, lowering, sync="appr?", assign="y := 0, inside := inside + 1")
    inst = "".join("T%d = Train();\n" % i for i in range(1, n + 1))
    system = "system Gate, %s;" % ", ".join("T%d" % i for i in range(1, n + 1))
    safety = "A[] not (%s)" % " or ".join("(T%d.cross and not Gate.down)" % i for i in range(1, n + 1))
    queries = [
        (safety, "T"),
        ("E<> T1.cross", "T"),
        ("T1.near --> T1.cross", "T"),
        ("A[] not deadlock", "T"),
    ]
    return document(decl, [train, gate], inst, system), queries


def write(out, name, doc_queries):
    doc, queries = doc_queries
    with open(os.path.join(out, name + ".xml"), "w") as f:
        f.write(doc)
    with open(os.path.join(out, name + ".q"), "w") as f:
        for q, verdict in queries:
            f.write("%s\n%s\n.\n" % (verdict, q))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=here)
    ap.add_argument("--fischer", type=int, nargs="*")
    ap.add_argument("--csma", type=int, nargs="*")
    ap.add_argument("--trains", type=int, nargs="*")
    args = ap.parse_args()
    defaults = args.fischer is None and args.csma is None and args.trains is None
    os.makedirs(args.out, exist_ok=True)
    for n in args.fischer if args.fischer is not None else ([2, 4] if defaults else []):
        write(args.out, "fischer-%d" % n, fischer(n))
        write(args.out, "fischer-broken-%d" % n, fischer(n, broken=True))
    for n in args.csma if args.csma is not None else ([2, 3] if defaults else []):
        write(args.out, "csma-%d" % n, csma(n))
    for n in args.trains if args.trains is not None else ([2] if defaults else []):
        write(args.out, "train-gate-%d" % n, train_gate(n))


if __name__ == "__main__":
    main()
