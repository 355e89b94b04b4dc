#!/usr/bin/env python3
"""Verdicts of models whose clock constants are multiplied so that closed zones pass the range.

A model that compares no two clocks (no guard, invariant or query atom of the form x - y op c)
keeps its verdicts when every clock constant is multiplied by the same factor F > 0: the
guards, invariants, resets and query atoms all scale, so the regions do, and every run of one
model is a run of the other with its delays multiplied by F. Integer variables and their
constants stay as they are. Each random model here has constants of 0..6 (the unscaled twin)
and a scaled twin whose largest constant lands near 2^30 - 2 = 1073741822, the largest that
loads: sums of two constants, which closed zones hold (x - y == 2F and y <= 3F give x <= 5F),
then pass 2^30, and of three pass 2^31.

Each query is asked of both twins under every trace option (0..3), both orders and every
representation. The unscaled twin's verdict under the initial options is the reference (held
against the liveness oracle's search over regions where the model has no integer variable and
no synchronisation); under the exact representations (0, 1) both twins must give it, under
bit-state hashing (2) and the convex hull (3) a verdict that the approximation allows next to
it. The scaled twin may also
answer the error "Clock bounds of this search are beyond the range zones can hold; no
verdict." (counted as refused). Anything else fails: another verdict, another error, the
server ending, or a query that takes longer than its timeout. Every trace the server prints
is stepped again with getSuccessor from the state before each step and must give exactly the
printed state, and getTransitions must answer every printed state. Under trace 3 a reachability
trace to a goal without clock atoms must be as fast in the scaled twin as the unscaled one's,
times F: the time a trace's steps need at least is computed here over exact zones.

Before the random models come fixed cases: models of faults met before (a closed zone whose
implied bound passes the range, fastest traces past 2^30, a search that ended the server,
refusals in models without clock differences, and the shrunk models this test found: fixed
differences whose sums pass the range, trace states that getTransitions refused or ended the
server on), each with its unscaled twin.

Usage: bounds_scaling.py SERVER [--models N] [--seed S] [--verbose] [--shrink] [--no-fixed]
--verbose names each refused query with its options (twice: every check too).
--shrink reduces each failing model greedily (edges, atoms, resets, locations, disjuncts) while
the scaled twin keeps failing the same way under the option set that failed first, and prints
the smaller model. The exit status is 1 on any failure.
"""

import argparse
import itertools
import os
import random
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import liveness_oracle  # noqa: E402
import metamorphic  # noqa: E402
from metamorphic import allowed_verdicts, found_verdict  # noqa: E402
from protocol_client import ServerError, Watchdog  # noqa: E402

LIMIT = 1073741822  # the largest clock constant a model may hold
REFUSAL = "error: Clock bounds of this search are beyond the range zones can hold; no verdict."
OPS = ("<", "<=", ">", ">=", "==")
TIMEOUT = 20

OPTION_SETS = [dict(trace=t, order=o, representation=r)
               for r, t, o in itertools.product((0, 1, 2, 3), (0, 1, 2, 3), (0, 1))]
REFERENCE = dict(trace=0, order=0, representation=0)


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def cmp(a, op, b):
    return {"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b, "==": a == b}[op]


# ---------------------------------------------------------------------------------------
# Models. Clock constants are kept as given; text() writes them through a map (k -> k F).

class Edge:
    def __init__(self, src, dst, guard=(), iguard=None, sync=None, resets=(), iupd=()):
        self.src, self.dst = src, dst
        self.guard = list(guard)      # (clock, op, constant)
        self.iguard = iguard          # (op, value) on the integer variable, or None
        self.sync = sync              # (channel, "!" or "?"), or None
        self.resets = list(resets)    # (clock, constant)
        self.iupd = list(iupd)        # "+1" or an integer value to assign

    def copy(self):
        return Edge(self.src, self.dst, self.guard, self.iguard, self.sync, self.resets,
                    self.iupd)


class Net:
    def __init__(self, clocks, ivar=None, chans=()):
        self.clocks = list(clocks)
        self.ivar = ivar              # (low, high) of int i, initially low, or None
        self.chans = list(chans)
        self.procs = []               # names
        self.locs = []                # per process: [name, invariant atoms, urgent, committed]
        self.edges = []               # per process: edges in document order

    def add(self, name, locations, edges):
        self.procs.append(name)
        self.locs.append([[n, list(inv), "u" in flags, "c" in flags and "u" not in flags]
                          for n, inv, flags in locations])
        names = [l[0] for l in self.locs[-1]]
        self.edges.append([Edge(names.index(s), names.index(d), **kw) for s, d, kw in edges])
        return self

    def copy(self):
        n = Net(self.clocks, self.ivar, self.chans)
        n.procs = list(self.procs)
        n.locs = [[[l[0], list(l[1]), l[2], l[3]] for l in ls] for ls in self.locs]
        n.edges = [[e.copy() for e in es] for es in self.edges]
        return n

    def constants(self):
        out = [c for ls in self.locs for l in ls for (_, _, c) in l[1]]
        out += [c for es in self.edges for e in es for (_, _, c) in e.guard]
        out += [c for es in self.edges for e in es for (_, c) in e.resets]
        return out

    def xml(self, k=lambda c: c):
        decl = "clock %s;" % ", ".join(self.clocks)
        if self.ivar:
            decl += " int[%d,%d] i = %d;" % (self.ivar[0], self.ivar[1], self.ivar[0])
        if self.chans:
            decl += " chan %s;" % ", ".join(self.chans)
        out = ['<?xml version="1.0" encoding="utf-8"?>', "<nta>",
               "  <declaration>%s</declaration>" % decl]
        for p, name in enumerate(self.procs):
            out.append("  <template>")
            out.append("    <name>%s</name>" % name)
            for l, (lname, inv, urgent, committed) in enumerate(self.locs[p]):
                label = ""
                if inv:
                    label = '<label kind="invariant">%s</label>' % esc(" && ".join(
                        "%s %s %d" % (self.clocks[x], op, k(c)) for x, op, c in inv))
                label += "<urgent/>" if urgent else ""
                label += "<committed/>" if committed else ""
                out.append('    <location id="l%d"><name>%s</name>%s</location>' % (l, lname, label))
            out.append('    <init ref="l0"/>')
            for e in self.edges[p]:
                labels = ""
                guard = ["%s %s %d" % (self.clocks[x], op, k(c)) for x, op, c in e.guard]
                if e.iguard:
                    guard.append("i %s %d" % e.iguard)
                if guard:
                    labels += '<label kind="guard">%s</label>' % esc(" && ".join(guard))
                if e.sync:
                    labels += '<label kind="synchronisation">%s%s</label>' % e.sync
                assign = ["%s := %d" % (self.clocks[x], k(c)) for x, c in e.resets]
                assign += ["i := i + 1" if u == "+1" else "i := %d" % u for u in e.iupd]
                if assign:
                    labels += '<label kind="assignment">%s</label>' % ", ".join(assign)
                out.append('    <transition><source ref="l%d"/><target ref="l%d"/>%s</transition>'
                           % (e.src, e.dst, labels))
            out.append("  </template>")
        out.append("  <system>system %s;</system>" % ", ".join(self.procs))
        out.append("</nta>")
        return "\n".join(out) + "\n"


# Formulas: ("loc", p, l), ("clk", x, op, c), ("int", op, v), ("dead",), ("true",),
# ("not", f), ("and", [..]), ("or", [..]). Queries: (kind, f, g), g only for "-->".

def ftext(net, f, k=lambda c: c):
    kind = f[0]
    if kind == "loc":
        return "%s.%s" % (net.procs[f[1]], net.locs[f[1]][f[2]][0])
    if kind == "clk":
        return "%s %s %d" % (net.clocks[f[1]], f[2], k(f[3]))
    if kind == "int":
        return "i %s %d" % (f[1], f[2])
    if kind == "dead":
        return "deadlock"
    if kind == "true":
        return "true"
    if kind == "not":
        return "not (%s)" % ftext(net, f[1], k)
    return "(" + (" %s " % kind).join(ftext(net, g, k) for g in f[1]) + ")"


def qtext(net, q, k=lambda c: c):
    kind, f, g = q
    if kind == "-->":
        return "%s --> %s" % (ftext(net, f, k), ftext(net, g, k))
    return "%s %s" % (kind, ftext(net, f, k))


def fconstants(f):
    if f is None:
        return []
    if f[0] == "clk":
        return [f[3]]
    if f[0] == "not":
        return fconstants(f[1])
    if f[0] in ("and", "or"):
        return [c for g in f[1] for c in fconstants(g)]
    return []


def fclocked(f):
    """Whether the formula reads a clock or the deadlock atom."""
    if f is None:
        return False
    if f[0] in ("clk", "dead"):
        return True
    if f[0] == "not":
        return fclocked(f[1])
    if f[0] in ("and", "or"):
        return any(fclocked(g) for g in f[1])
    return False


def scale_factors(net, queries, rng):
    """Factors putting the largest constant near the top of the range: the largest that
    fits, a power of two, and one a little lower."""
    top = max(net.constants() + [c for q in queries for c in fconstants(q[1]) + fconstants(q[2])]
              + [1])
    fit = LIMIT // top
    power = 1 << (fit.bit_length() - 1)
    choices = [fit, power, fit - rng.randrange(1, 4) if fit > 4 else fit,
               rng.randint(fit // 2 + 1, fit)]
    return rng.choice(choices)


# ---------------------------------------------------------------------------------------
# Random models without clock differences.

def random_net(rng):
    """One or two processes over two or three clocks. Every location has a way on (a ring
    through the locations, with random extra edges), upper bounds in invariants, guards of
    every comparison, and resets to 0 or to other constants, often of two clocks on one
    edge: closed zones then hold fixed differences, and with upper bounds on one clock the
    implied bounds on the other are sums of two constants."""
    nclocks = rng.choice((2, 2, 3))
    clocks = ["x", "y", "z"][:nclocks]
    ivar = (0, rng.randint(1, 3)) if rng.random() < 0.4 else None
    nprocs = 1 if rng.random() < 0.55 else 2
    chans = []
    if rng.random() < 0.45:
        chans = ["c"] + (["d"] if rng.random() < 0.5 else [])
    net = Net(clocks, ivar, chans)
    for p in range(nprocs):
        n = rng.randint(2, 4)
        locs = []
        for l in range(n):
            inv = []
            if rng.random() < 0.55:
                for x in rng.sample(range(nclocks), rng.choice((1, 1, 2))):
                    inv.append((x, rng.choice(("<", "<=", "<=")), rng.randint(1, 6)))
            flags = ""
            r = rng.random()
            if r < 0.1:
                flags = "u"
            elif r < 0.2 and l > 0:
                flags = "c"
            locs.append(("L%d" % l, inv, flags))
        pairs = [(l, (l + 1) % n) for l in range(n) if rng.random() < 0.85]
        pairs += [(rng.randrange(n), rng.randrange(n)) for _ in range(rng.randint(0, 3))]
        edges = []
        for src, dst in pairs:
            kw = {}
            kw["guard"] = [(rng.randrange(nclocks), rng.choice(OPS + (">=", "==")), rng.randint(0, 6))
                           for _ in range(rng.choice((0, 1, 1, 2)))]
            kw["resets"] = []
            for x in rng.sample(range(nclocks), rng.choice((0, 1, 1, 2, 2))):
                kw["resets"].append((x, 0 if rng.random() < 0.5 else rng.randint(1, 6)))
            if ivar and rng.random() < 0.3:
                kw["iguard"] = (rng.choice(OPS), rng.randint(ivar[0], ivar[1]))
            if ivar and rng.random() < 0.3:
                kw["iupd"] = rng.choice((["+1"], ["+1", "+1"], [rng.randint(ivar[0], ivar[1])]))
            if chans and rng.random() < 0.35:
                chan = rng.choice(chans)
                # d has receivers only: nobody sends on it.
                kw["sync"] = (chan, "?" if chan == "d" or rng.random() < 0.5 else "!")
            edges.append(("L%d" % src, "L%d" % dst, kw))
        net.add("P%d" % p, locs, edges)
    return net


def random_atom(rng, net):
    r = rng.random()
    if r < 0.35:
        p = rng.randrange(len(net.procs))
        return ("loc", p, rng.randrange(len(net.locs[p])))
    if r < 0.75:
        return ("clk", rng.randrange(len(net.clocks)), rng.choice(OPS), rng.randint(0, 6))
    if r < 0.85 and net.ivar:
        return ("int", rng.choice(OPS), rng.randint(*net.ivar))
    return ("dead",)


def random_formula(rng, net, depth=2):
    if depth == 0 or rng.random() < 0.35:
        f = random_atom(rng, net)
    else:
        f = (rng.choice(("and", "or")),
             [random_formula(rng, net, depth - 1) for _ in range(rng.randint(2, 3))])
    if rng.random() < 0.2:
        f = ("not", f)
    return f


def random_queries(rng, net):
    out = []
    for kind in ("E<>", "A[]", "E[]", "A<>", "-->", rng.choice(("E<>", "A[]", "E[]", "A<>", "-->"))):
        g = random_formula(rng, net) if kind == "-->" else None
        out.append((kind, random_formula(rng, net), g))
    # A reachability query of locations only, whose fastest trace the timing check reads.
    p = rng.randrange(len(net.procs))
    out.append(("E<>", ("loc", p, rng.randrange(1, len(net.locs[p]))), None))
    return out


# ---------------------------------------------------------------------------------------
# Fixed cases: (name, unscaled net, queries, factor, [(clock constant map or None)]).

def loc(net, p, name):
    return ("loc", p, [l[0] for l in net.locs[p]].index(name))


def fixed_cases():
    X, Y, Z = 0, 1, 2
    cases = []

    # A closed zone whose implied bound passes the range: in B, x - y == 2 and y stops at
    # 3, so x == 5 there and the edge to C is enabled; every maximal run reaches C.
    n = Net(["x", "y"]).add("P", [("A", [(X, "<=", 1)], ""), ("B", [(Y, "<=", 3)], ""),
                                  ("C", [], "")],
                            [("A", "B", dict(guard=[(X, "==", 1)], resets=[(X, 3), (Y, 1)])),
                             ("B", "C", dict(guard=[(Y, "==", 3), (X, ">=", 3)], resets=[(X, 0)]))])
    c = loc(n, 0, "C")
    cases.append(("implied bound past the range", n,
                  [("A<>", c, None), ("E[]", ("not", c), None), ("-->", loc(n, 0, "B"), c),
                   ("A[]", ("not", ("dead",)), None), ("E<>", ("and", [loc(n, 0, "B"), ("dead",)]), None)],
                  1 << 28))

    # The restricted delay after an urgent location: time diverges in L1 with y past 3 and
    # x past 0, so the formula does not hold for ever.
    n = Net(["x", "y"]).add("P", [("L0", [], "u"), ("L1", [], ""), ("L2", [], "")],
                            [("L0", "L1", dict(resets=[(X, 3), (Y, 0)])),
                             ("L1", "L2", dict(guard=[(X, "==", 0)]))])
    f = ("or", [("or", [("and", [("clk", Y, "==", 0), ("and", [("clk", X, ">", 2), ("clk", X, "<=", 2)])]),
                        ("and", [("clk", Y, ">", 3), ("clk", X, ">", 0)])]),
                ("and", [("clk", Y, "==", 0), ("and", [("clk", X, ">", 3), ("clk", X, "<=", 3)])])])
    cases.append(("restricted delay past the range", n,
                  [("E[]", ("not", f), None), ("A<>", f, None)], 268435455))

    # Fastest traces: A, C, D, G takes 12 units, A, B, G 15.
    n = Net(["x"]).add("P", [("A", [], ""), ("B", [], ""), ("C", [], ""), ("D", [], ""), ("G", [], "")],
                       [("A", "B", dict(guard=[(X, ">=", 8)], resets=[(X, 0)])),
                        ("B", "G", dict(guard=[(X, ">=", 7)])),
                        ("A", "C", dict(guard=[(X, ">=", 4)], resets=[(X, 0)])),
                        ("C", "D", dict(guard=[(X, ">=", 4)], resets=[(X, 0)])),
                        ("D", "G", dict(guard=[(X, ">=", 4)]))])
    cases.append(("fastest trace past 2^30", n, [("E<>", loc(n, 0, "G"), None),
                                                  ("A[]", ("not", loc(n, 0, "G")), None)], 10 ** 8))

    # A search that ended the server: an update that leaves the range of i, and a formula
    # of empty and point intervals.
    n = Net(["x", "y"], ivar=(0, 2)).add(
        "P0", [("L0", [], ""), ("L1", [(X, "<", 3)], "")],
        [("L0", "L1", dict(guard=[(Y, "<", 3)], resets=[(Y, 2)])),
         ("L1", "L0", dict(guard=[(Y, ">", 2)], resets=[(X, 0)], iupd=["+1", "+1"]))])
    f = ("or", [("or", [("and", [("clk", X, ">", 3), ("clk", X, "<=", 3)]), ("clk", X, "<", 1)]),
                ("and", [("clk", X, ">=", 1), ("clk", X, "<=", 1)])])
    cases.append(("diagram that does not shrink", n,
                  [("E[]", f, None), ("A<>", ("not", f), None), ("-->", ("true",), ("not", f))],
                  1 << 28))

    n = Net(["x", "y", "z"], ivar=(0, 1))
    n.add("P0", [("L0", [], ""), ("L1", [], "")],
          [("L0", "L1", dict(iguard=("==", 0), resets=[(Y, 3)])),
           ("L0", "L1", dict(resets=[(Y, 2)])),
           ("L1", "L0", dict(resets=[(Z, 3)]))])
    n.add("P1", [("L0", [], ""), ("L1", [], ""), ("L2", [(Y, "<", 2)], "")],
          [("L0", "L1", dict(resets=[(X, 3)])),
           ("L1", "L2", dict(resets=[(Z, 2)])),
           ("L2", "L0", dict(guard=[(Y, ">=", 3), (Z, "==", 3)], resets=[(Y, 0)]))])
    f = ("or", [("and", [loc(n, 1, "L2"), ("clk", Z, "<", 3)]),
                ("and", [("clk", Z, ">=", 3), ("clk", Z, "<=", 3)])])
    cases.append(("two processes ending the server", n,
                  [("A<>", f, None), ("E[]", ("not", f), None), ("E<>", ("dead",), None)],
                  357913940))

    # Refusals without clock differences: a receive on a channel nobody sends on.
    n = Net(["x", "y"], chans=["c"]).add(
        "P", [("A", [(Y, "<=", 6)], ""), ("B", [(X, "<=", 6)], "")],
        [("A", "B", dict(resets=[(X, 0)])), ("B", "A", dict(sync=("c", "?")))])
    cases.append(("receive nobody sends", n,
                  [("A[]", ("not", ("dead",)), None), ("E<>", ("and", [loc(n, 0, "B"), ("dead",)]), None),
                   ("E[]", ("not", ("dead",)), None), ("A<>", ("dead",), None),
                   ("-->", loc(n, 0, "B"), ("dead",))], 10 ** 8))

    n = Net(["x", "y"]).add("P", [("A", [], ""), ("B", [], "")],
                            [("A", "B", dict(guard=[(Y, ">=", 5)], resets=[(X, 0)]))])
    cases.append(("deadlock at the end of a trace", n,
                  [("E<>", ("and", [loc(n, 0, "B"), ("dead",)]), None)], 10 ** 8))

    # The hidden elapsed-time clock of trace 3: x reset close to the top of the range and a
    # self-loop one unit later, three times before y reaches 3. Not a scaling: the twin
    # takes 4 and 5 for the two large constants, which the regions cannot tell apart.
    n = Net(["x", "y"]).add("P", [("I", [], "c"), ("L", [(Y, "<=", 3)], "")],
                            [("I", "L", dict(resets=[(X, 4)])),
                             ("L", "L", dict(guard=[(X, ">=", 5)], resets=[(X, 4)]))])
    cases.append(("elapsed time beside a large reset", n,
                  [("E[]", ("clk", Y, "<", 3), None), ("E<>", ("dead",), None),
                   ("A[]", ("not", ("dead",)), None), ("A<>", ("dead",), None)],
                  {3: 3, 4: 1073741821, 5: 1073741822}))

    # Met by this test, shrunk: a reset of two clocks to different constants fixes their
    # difference, and an upper bound on one then bounds the other by a sum past the range.
    n = Net(["x", "y"]).add("P0", [("L0", [(Y, "<", 4)], ""), ("L1", [], "")],
                            [("L0", "L1", dict(resets=[(X, 6), (Y, 0)]))])
    cases.append(("fixed difference, deadlock after a delay", n,
                  [("A<>", ("and", [("dead",), ("not", ("clk", Y, "<", 3))]), None)], 178956967))
    n = Net(["x", "y"]).add("P0", [("L0", [], ""), ("L1", [], "")],
                            [("L0", "L1", dict(resets=[(X, 2), (Y, 0)]))])
    cases.append(("fixed difference, time diverging", n,
                  [("E[]", ("or", [("not", ("or", [("dead",), loc(n, 0, "L0")])),
                                   ("clk", Y, "<", 5)]), None)], 178956967))
    n = Net(["y", "z"]).add("P0", [("L0", [], ""), ("L1", [(0, "<=", 5)], ""), ("L2", [], ""),
                                   ("L3", [(1, "<=", 1)], "")],
                            [("L1", "L2", dict(resets=[(0, 6), (1, 0)])), ("L2", "L3", {}),
                             ("L0", "L1", {})])
    cases.append(("fixed difference, leads to a deadlock", n,
                  [("-->", loc(n, 0, "L1"), ("dead",))], 178956970))
    n = Net(["x", "y"]).add("P0", [("L0", [(Y, "<", 5)], "")],
                            [("L0", "L0", dict(resets=[(Y, 0), (X, 3)]))])
    cases.append(("self-loop with a fixed difference", n,
                  [("-->", ("dead",), ("clk", X, "<", 6)), ("E<>", ("dead",), None)], 178956970))
    n = Net(["x", "y", "z"]).add(
        "P0", [("L0", [], "u"), ("L1", [(Z, "<", 6)], ""), ("L2", [], "")],
        [("L0", "L1", dict(resets=[(X, 2)])),
         ("L1", "L2", dict(guard=[(Y, "<=", 6)], resets=[(Z, 0), (Y, 0)]))])
    cases.append(("trace states past the range", n, [("E<>", loc(n, 0, "L2"), None)], 178956967))
    n = Net(["x", "z"]).add("P0", [("L0", [], ""), ("L1", [(1, "<", 5)], "")],
                            [("L0", "L1", dict(resets=[(X, 5)]))])
    cases.append(("trace state with an implied bound past the range", n,
                  [("E<>", loc(n, 0, "L1"), None)], 1 << 27))
    return cases


# ---------------------------------------------------------------------------------------
# The region search of the liveness oracle, for the unscaled twins it can read: no integer
# variable and no synchronisation (an edge that receives on a channel nobody sends on never
# moves, and is left out).

def oracle_verdict(net, q):
    senders = set(e.sync[0] for es in net.edges for e in es if e.sync and e.sync[1] == "!")
    if net.ivar or any(e.sync and e.sync[0] in senders for es in net.edges for e in es):
        return None

    def conv(f):
        if f is None:
            return None
        if f[0] == "int":
            raise ValueError
        if f[0] == "clk":
            return ("clk", f[1], -1, f[2], f[3])
        if f[0] == "not":
            return ("not", conv(f[1]))
        if f[0] in ("and", "or"):
            return (f[0], [conv(g) for g in f[1]])
        return f
    try:
        f, g = conv(q[1]), conv(q[2])
    except ValueError:
        return None
    m = liveness_oracle.Model(net.clocks)
    for p, name in enumerate(net.procs):
        m.add_process(name, [(l[0], [("clk", x, -1, op, c) for x, op, c in l[1]], l[2], l[3])
                             for l in net.locs[p]])
        m.edges += [(p, e.src, e.dst, [("clk", x, -1, op, c) for x, op, c in e.guard],
                     tuple(e.resets)) for e in net.edges[p] if not e.sync]
    kind = q[0]
    if kind in ("E[]", "A<>", "-->"):
        return liveness_oracle.expected(m, kind, f, g)
    # E<> f: some reachable state satisfies f, and from every state some maximal run
    # starts, so f --> false fails exactly then.
    target = f if kind == "E<>" else ("not", f)
    found = liveness_oracle.RegionOracle(m, [target]).leadsto_fails(target, ("or", []))
    return ("T" if found else "F") if kind == "E<>" else ("F" if found else "T")


# ---------------------------------------------------------------------------------------
# The least time a trace's steps need, over exact zones (unbounded integers).

INF = None


class Zone:
    """A closed difference-bound matrix over the clocks, the elapsed time t (last index) and
    the reference clock 0; bounds are (value, strict) pairs or INF."""

    def __init__(self, n):
        self.n = n + 2
        self.d = [[(0, False)] * self.n for _ in range(self.n)]  # every clock 0

    @staticmethod
    def add(a, b):
        if a is INF or b is INF:
            return INF
        return (a[0] + b[0], a[1] or b[1])

    @staticmethod
    def less(a, b):
        if b is INF:
            return a is not INF
        if a is INF:
            return False
        return a[0] < b[0] or (a[0] == b[0] and a[1] and not b[1])

    def close(self):
        d, n = self.d, self.n
        for k in range(n):
            for i in range(n):
                for j in range(n):
                    s = self.add(d[i][k], d[k][j])
                    if self.less(s, d[i][j]):
                        d[i][j] = s
        return all(not self.less(d[i][i], (0, False)) for i in range(n))

    def constrain(self, x, op, c):
        """x op c for clock index x (1-based)."""
        d = self.d
        if op in ("<", "<=", "=="):
            b = (c, op == "<")
            if self.less(b, d[x][0]):
                d[x][0] = b
        if op in (">", ">=", "=="):
            b = (-c, op == ">")
            if self.less(b, d[0][x]):
                d[0][x] = b

    def reset(self, x, c):
        d, n = self.d, self.n
        for j in range(n):
            if j != x:
                d[x][j] = self.add((c, False), d[0][j])
                d[j][x] = self.add(d[j][0], (-c, False))

    def delay(self):
        for i in range(1, self.n):
            self.d[i][0] = INF


def least_time(net, steps):
    """The lower bound (value, strict) of the elapsed time over the states of a run along the
    printed steps, or None when the steps cannot be followed here."""
    n = len(net.clocks)
    z = Zone(n)
    locs = [0] * len(net.procs)
    ivalue = net.ivar[0] if net.ivar else 0

    def settle():
        for p, l in enumerate(locs):
            for x, op, c in net.locs[p][l][1]:
                z.constrain(x + 1, op, c)
        if not z.close():
            return False
        if all(not net.locs[p][l][2] and not net.locs[p][l][3] for p, l in enumerate(locs)):
            z.delay()
            for p, l in enumerate(locs):
                for x, op, c in net.locs[p][l][1]:
                    z.constrain(x + 1, op, c)
            return z.close()
        return True

    if not settle():
        return None
    # The initial state is not printed: each step holds the transitions (process, edge
    # counted from 1) that lead into its state.
    for _, transitions in steps:
        edges = []
        for p, e in transitions:
            if not (0 <= p < len(net.edges) and 1 <= e <= len(net.edges[p])):
                return None
            edges.append((p, net.edges[p][e - 1]))
        for p, e in edges:
            if locs[p] != e.src:
                return None
            if e.iguard and not cmp(ivalue, e.iguard[0], e.iguard[1]):
                return None
            for x, op, c in e.guard:
                z.constrain(x + 1, op, c)
        if not z.close():
            return None
        # Senders update before receivers.
        edges.sort(key=lambda pe: 0 if pe[1].sync and pe[1].sync[1] == "!" else 1)
        for p, e in edges:
            for x, c in e.resets:
                z.reset(x + 1, c)
            for u in e.iupd:
                ivalue = ivalue + 1 if u == "+1" else u
            locs[p] = e.dst
        if not settle():
            return None
    low = z.d[0][n + 1]
    return (-low[0], low[1])


# ---------------------------------------------------------------------------------------
# The server.

class Server(metamorphic.Client, Watchdog):
    """The trace-reading client with a watchdog that kills the server when a query takes
    longer than its timeout."""

    def __init__(self, path):
        metamorphic.Client.__init__(self, path)
        self.start_watchdog(0.1)

    def query(self, query):
        """(answer, steps): a verdict or "error: message", and the trace's steps or None."""
        verdict = self.verdict(query)
        if verdict.startswith("error: "):
            return verdict, None
        return verdict, self.read_trace()

    def transitions_answered(self, state):
        """Whether getTransitions answers the state (None) or the error message it gives;
        the reply is read up to the version banner requested after it."""
        self.send("getTransitions\n" + "\n".join(state) + "\nversion\n")
        first = self.line()
        message = None
        if first == "error":
            message = self.line()
            self.expect(".")
        try:
            while self.line() != BANNER[0]:
                pass
            self.expect(".")
        except ServerError as e:
            if message is None:
                raise
            raise ServerError("%r, then %s" % (message, e))
        return message

    def status(self):
        """How the server ended."""
        if self.killed:
            return "timeout (%d s)" % TIMEOUT
        try:
            code = self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()
            code = self.proc.wait()
        return "server exited with status %d" % code


BANNER = [None]


class Session:
    """A server that is started again after it ends, with the model and options restored."""

    def __init__(self, path):
        self.path = path
        self.server = None
        self.document = None
        self.options = None

    def start(self):
        self.server = Server(self.path)
        if BANNER[0] is None:
            self.server.send("version\n")
            self.server.ok()
            BANNER[0] = self.server.line()
            self.server.expect(".")
        if self.options is not None:
            self.server.set_options(sorted(self.options.items()))
        if self.document is not None:
            self.server.load(self.document)

    def prepare(self, options, document):
        self.options, self.document = dict(options), document
        if self.server is None or self.server.proc.poll() is not None:
            self.start()
        else:
            self.server.set_options(sorted(options.items()))
            self.server.load(document)

    def died(self):
        status = self.server.status()
        self.server = None
        return status

    def call(self, method, *args):
        """The method's result, or ("died", status) when the server ends during it; the
        server is then started again for the next call."""
        if self.server is None:
            self.start()
        try:
            result = self.server.armed(TIMEOUT, getattr(self.server, method), *args)
            if method == "query" and result[0].startswith("error: CAUGHT EXCEPTION"):
                # Such a reply has ended the server before: say so with the answer.
                try:
                    self.server.proc.wait(timeout=2)
                except Exception:
                    pass
                if self.server.proc.poll() is not None:
                    return (result[0] + " (then " + self.died() + ")", None)
            return result
        except (ServerError, OSError, ValueError) as e:
            try:
                self.server.proc.wait(timeout=1)
            except Exception:
                pass
            if self.server.proc.poll() is not None and not self.server.killed:
                return ("died", "%s (%s)" % (self.died(), e))
            if self.server.proc.poll() is None and not self.server.killed:
                # A reply the client cannot read: end this server and report it.
                self.server.proc.kill()
                self.server.proc.wait()
                self.server = None
                return ("died", "error or unreadable reply: %s" % e)
            return ("died", self.died())

    def close(self):
        if self.server is not None and self.server.proc.poll() is None:
            try:
                self.server.close()
            except (ServerError, OSError):
                pass


# ---------------------------------------------------------------------------------------
# Checking a model.

class Stats:
    def __init__(self):
        self.checks = 0
        self.refused = 0
        self.wrong = 0
        self.traces = 0
        self.timed = 0
        self.models = 0
        self.failed_models = 0
        self.oracle = 0


def answer_of(result):
    if isinstance(result, tuple) and result and result[0] == "died":
        return result[1], None
    return result


def run_twin(session, document, queries, options, on_answer):
    """Asks every query under the options; on_answer(index, answer, steps) may replay."""
    try:
        session.prepare(options, document)
    except ServerError as e:
        for i in range(len(queries)):
            on_answer(i, "load failed: %s" % e, None)
        return
    for i, q in enumerate(queries):
        answer, steps = answer_of(session.call("query", q))
        on_answer(i, answer, steps)


def replay(session, steps):
    """None when every printed step is what getSuccessor gives from the state before it and
    getTransitions answers every printed state, else what went wrong."""
    result = session.call("initial_state")
    if isinstance(result, tuple) and result and result[0] == "died":
        return "getInitialState: %s" % result[1]
    state = result
    if state is None:
        return "trace printed from an initial state that violates its invariants"
    for index, (printed, transitions) in enumerate(steps):
        stepped = session.call("successor", state, transitions)
        if isinstance(stepped, tuple) and stepped and stepped[0] == "died":
            return "step %d: getSuccessor: %s" % (index, stepped[1])
        if stepped != printed:
            return "step %d: printed %r, getSuccessor gives %r" % (index, printed, stepped)
        message = session.call("transitions_answered", printed)
        if isinstance(message, tuple) and message and message[0] == "died":
            return "step %d: getTransitions: %s" % (index, message[1])
        if message is not None:
            return "step %d: getTransitions answers %r" % (index, message)
        state = printed
    return None


def check_case(session, net, queries, scale, stats, verbose, only=None):
    """Failures of one model: dicts with the twin, the query, the options and the answers.
    scale is a factor or a map of clock constants; only restricts to one option set."""
    if isinstance(scale, dict):
        k = lambda c, m=scale: m.get(c, c)
    else:
        k = lambda c, f=scale: c * f
    for c in net.constants() + [c for q in queries for c in fconstants(q[1]) + fconstants(q[2])]:
        assert 0 <= k(c) <= LIMIT, (c, k(c))
    twins = [("unscaled", net.xml(), [qtext(net, q) for q in queries]),
             ("scaled", net.xml(k), [qtext(net, q, k) for q in queries])]
    failures = []
    reference = [None] * len(queries)
    option_sets = [REFERENCE] + [o for o in OPTION_SETS if o != REFERENCE]
    if only is not None:
        option_sets = [REFERENCE] + ([only] if only != REFERENCE else [])
    fastest = {}  # (options key, query index) -> least time of the unscaled trace

    for options in option_sets:
        key = tuple(sorted(options.items()))
        for twin, document, texts in twins:
            def on_answer(i, answer, steps):
                q = queries[i]
                text = texts[i]
                if twin == "unscaled" and options == REFERENCE and reference[i] is None:
                    reference[i] = answer
                    if answer not in ("T", "F"):
                        stats.wrong += 1
                        failures.append(dict(twin=twin, query=text, options=options,
                                             answer=answer, reference=None, document=document,
                                             why="the unscaled twin gives no verdict", index=i))
                    elif only is None:
                        oracle = oracle_verdict(net, q)
                        if oracle is not None:
                            stats.oracle += 1
                            if oracle != answer:
                                stats.wrong += 1
                                failures.append(dict(twin=twin, query=text, options=options,
                                                     answer=answer, reference=oracle,
                                                     document=document, index=i,
                                                     why="the region search gives %s" % oracle))
                want = reference[i]
                if want not in ("T", "F"):
                    return
                stats.checks += 1
                allowed = allowed_verdicts(want, text, options["representation"])
                if answer == REFUSAL and twin == "scaled":
                    stats.refused += 1
                    if verbose:
                        print("  refused: %s under %s" % (text, " ".join("%s %s" % kv for kv in key)))
                    return
                why = None
                if answer not in allowed:
                    why = "answer not allowed (%s)" % " or ".join(sorted(allowed))
                else:
                    traced = options["trace"] != 0 and answer == found_verdict(text)
                    if (steps is not None) != traced:
                        why = "verdict %s %s a trace" % (answer, "without" if traced else "with")
                    elif steps is not None:
                        stats.traces += 1
                        why = replay(session, steps)
                        # Bit-state hashing may miss the fastest state: exact searches only.
                        if why is None and options["trace"] == 3 and q[0] in ("E<>", "A[]") \
                                and options["representation"] in (0, 1) and not fclocked(q[1]):
                            spent = least_time(net, steps)
                            if spent is None:
                                why = "the trace's steps cannot be followed in the model"
                            elif twin == "unscaled":
                                fastest[(key, i)] = spent
                            elif (key, i) in fastest:
                                stats.timed += 1
                                if spent != fastest[(key, i)]:
                                    why = ("fastest trace needs %s (unscaled units), the "
                                           "unscaled twin's %s" % (time_text(spent),
                                                                    time_text(fastest[(key, i)])))
                if why:
                    stats.wrong += 1
                    failures.append(dict(twin=twin, query=text, options=options, answer=answer,
                                         reference=want, document=document, why=why,
                                         index=i))
                elif verbose > 1:
                    print("  ok %s %s %s: %s" % (twin, key, text, answer))

            run_twin(session, document, texts, options, on_answer)
    return failures


def time_text(t):
    return "%s%d" % (">" if t[1] else ">=", t[0])


def failure_kind(f):
    """What went wrong, without the details that differ between option sets."""
    why = re.sub(r"^step \d+: ", "", f["why"])
    if why.startswith("answer not allowed") or why.startswith("the unscaled twin"):
        return "answer " + f["answer"]
    if why.startswith("printed"):
        return "a printed step differs from getSuccessor's"
    if why.startswith("fastest"):
        return "a slower trace than the unscaled twin's under trace 3"
    return why


# ---------------------------------------------------------------------------------------
# Shrinking.

def variants(net, queries, qi):
    """Smaller models and queries, each a (net, queries) pair with the query at qi only."""
    q = queries[qi]
    for p in range(len(net.procs)):
        for e in range(len(net.edges[p])):
            m = net.copy()
            del m.edges[p][e]
            yield m, [q]
    for p in range(len(net.procs)):
        for e, edge in enumerate(net.edges[p]):
            for field in ("guard", "resets", "iupd"):
                for a in range(len(getattr(edge, field))):
                    m = net.copy()
                    del getattr(m.edges[p][e], field)[a]
                    yield m, [q]
            for field in ("iguard", "sync"):
                if getattr(edge, field):
                    m = net.copy()
                    setattr(m.edges[p][e], field, None)
                    yield m, [q]
        for l, location in enumerate(net.locs[p]):
            for a in range(len(location[1])):
                m = net.copy()
                del m.locs[p][l][1][a]
                yield m, [q]
            if location[2] or location[3]:
                m = net.copy()
                m.locs[p][l][2] = m.locs[p][l][3] = False
                yield m, [q]
    compact = compacted(net, q)
    if compact is not None:
        yield compact
    for f in formula_variants(q[1]):
        yield net, [(q[0], f, q[2])]
    if q[2] is not None:
        for g in formula_variants(q[2]):
            yield net, [(q[0], q[1], g)]


def compacted(net, q):
    """The model and query without the locations that no edge touches (the initial ones
    stay), the clocks, the variable and the channels that nothing uses; None when nothing
    is unused."""
    def atoms(f):
        if f is None:
            return []
        if f[0] in ("and", "or"):
            return [a for g in f[1] for a in atoms(g)]
        if f[0] == "not":
            return atoms(f[1])
        return [f]
    qatoms = atoms(q[1]) + atoms(q[2])
    used_locs = [set([0]) | set(l for e in es for l in (e.src, e.dst)) |
                 set(a[2] for a in qatoms if a[0] == "loc" and a[1] == p)
                 for p, es in enumerate(net.edges)]
    used_clocks = set(x for ls in net.locs for l in ls for x, _, _ in l[1])
    used_clocks |= set(x for es in net.edges for e in es for x, _, _ in e.guard)
    used_clocks |= set(x for es in net.edges for e in es for x, _ in e.resets)
    used_clocks |= set(a[1] for a in qatoms if a[0] == "clk")
    used_clocks = sorted(used_clocks) or [0]
    uses_i = any(e.iguard or e.iupd for es in net.edges for e in es) or \
        any(a[0] == "int" for a in qatoms)
    chans = sorted(set(e.sync[0] for es in net.edges for e in es if e.sync))
    if all(len(u) == len(ls) for u, ls in zip(used_locs, net.locs)) and \
            len(used_clocks) == len(net.clocks) and (uses_i or not net.ivar) and \
            chans == net.chans:
        return None
    cmap = {x: k for k, x in enumerate(used_clocks)}
    lmaps = [{l: k for k, l in enumerate(sorted(u))} for u in used_locs]
    m = Net([net.clocks[x] for x in used_clocks], net.ivar if uses_i else None, chans)
    m.procs = list(net.procs)
    m.locs = [[[l[0], [(cmap[x], op, c) for x, op, c in l[1]], l[2], l[3]]
               for k, l in enumerate(ls) if k in lmaps[p]] for p, ls in enumerate(net.locs)]
    m.edges = [[Edge(lmaps[p][e.src], lmaps[p][e.dst], [(cmap[x], op, c) for x, op, c in e.guard],
                     e.iguard, e.sync, [(cmap[x], c) for x, c in e.resets], e.iupd)
                for e in es] for p, es in enumerate(net.edges)]

    def remap(f):
        if f is None:
            return None
        if f[0] in ("and", "or"):
            return (f[0], [remap(g) for g in f[1]])
        if f[0] == "not":
            return ("not", remap(f[1]))
        if f[0] == "loc":
            return ("loc", f[1], lmaps[f[1]][f[2]])
        if f[0] == "clk":
            return ("clk", cmap[f[1]], f[2], f[3])
        return f
    return m, [(q[0], remap(q[1]), remap(q[2]))]


def formula_variants(f):
    if f[0] == "not":
        yield f[1]
        for g in formula_variants(f[1]):
            yield ("not", g)
    if f[0] in ("and", "or"):
        for i in range(len(f[1])):
            rest = f[1][:i] + f[1][i + 1:]
            yield rest[0] if len(rest) == 1 else (f[0], rest)
        for i, g in enumerate(f[1]):
            for h in formula_variants(g):
                yield (f[0], f[1][:i] + [h] + f[1][i + 1:])


def shrink(session, net, queries, scale, failure):
    """The smallest model found that fails the same way under the same options."""
    qi = failure["index"]
    options = failure["options"]
    kind = failure_kind(failure)
    twin = failure["twin"]
    best, best_q = net, [queries[qi]]
    if isinstance(scale, dict):
        return best, best_q
    improved = True
    tries = 0
    while improved and tries < 400:
        improved = False
        for m, qs in variants(best, best_q, 0):
            tries += 1
            if not any(m.edges):
                continue
            found = check_case(session, m, qs, scale, Stats(), 0, only=options)
            if any(f["twin"] == twin and f["options"] == options and failure_kind(f) == kind
                   for f in found):
                best, best_q = m, qs
                improved = True
                break
    return best, best_q


# ---------------------------------------------------------------------------------------

def report(f, scale, shrunk=None):
    print("FAIL %s twin (scale %s), options %s" % (f["twin"], scale_text(scale),
                                                   " ".join("%s %s" % kv for kv in sorted(f["options"].items()))))
    print("  query:     %s" % f["query"])
    print("  answer:    %s" % f["answer"])
    print("  reference: %s (unscaled twin, trace 0, order 0, representation 0)" % f["reference"])
    print("  why:       %s" % f["why"])
    print("  model:")
    for line in f["document"].splitlines():
        print("    " + line)
    if shrunk is not None:
        net, qs = shrunk
        k = (lambda c: c * scale) if not isinstance(scale, dict) else (lambda c: scale.get(c, c))
        print("  shrunk (%s twin; the unscaled one has the constants divided by the scale):" % f["twin"])
        print("    query: %s" % qtext(net, qs[0], k if f["twin"] == "scaled" else (lambda c: c)))
        for line in (net.xml(k) if f["twin"] == "scaled" else net.xml()).splitlines():
            print("    " + line)


def scale_text(scale):
    if isinstance(scale, dict):
        return "map " + ", ".join("%d -> %d" % kv for kv in sorted(scale.items()))
    return str(scale)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("server")
    parser.add_argument("--models", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--verbose", action="count", default=0)
    parser.add_argument("--shrink", action="store_true")
    parser.add_argument("--no-fixed", action="store_true")
    parser.add_argument("--details", type=int, default=3,
                        help="failures printed in full per model")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    cases = [] if args.no_fixed else [(name, n, qs, s) for name, n, qs, s in fixed_cases()]
    for m in range(args.models):
        net = random_net(rng)
        qs = random_queries(rng, net)
        cases.append(("random model %d (seed %d)" % (m, args.seed), net, qs,
                      scale_factors(net, qs, rng)))

    session = Session(args.server)
    stats = Stats()
    started = time.time()
    try:
        for name, net, qs, scale in cases:
            stats.models += 1
            failures = check_case(session, net, qs, scale, stats, args.verbose)
            if args.verbose:
                print("%s: scale %s, %d failures (%.1f s)" % (name, scale_text(scale), len(failures),
                                                              time.time() - started))
            if not failures:
                continue
            stats.failed_models += 1
            print("== %s: %d failures" % (name, len(failures)))
            seen = set()
            shown = 0
            for f in failures:
                tag = (f["twin"], f["query"], failure_kind(f))
                if tag in seen:
                    continue
                seen.add(tag)
                same = [g for g in failures if (g["twin"], g["query"], failure_kind(g)) == tag]
                if shown < args.details:
                    shrunk = None
                    if args.shrink and "index" in f:
                        shrunk = shrink(session, net, qs, scale, f)
                    report(f, scale, shrunk)
                    shown += 1
                print("  %s twin, %s: %s under %d option sets: %s" % (
                    f["twin"], f["query"], failure_kind(f), len(same),
                    "; ".join("t%d o%d r%d" % (g["options"]["trace"], g["options"]["order"],
                                               g["options"]["representation"]) for g in same[:12])))
    finally:
        session.close()
    print("%d models passed, %d failed; %d checks, %d scaled checks refused, %d wrong; "
          "%d traces replayed, %d fastest traces timed, %d references held against the region "
          "search (%.0f s)" %
          (stats.models - stats.failed_models, stats.failed_models, stats.checks, stats.refused,
           stats.wrong, stats.traces, stats.timed, stats.oracle, time.time() - started))
    return 1 if stats.failed_models else 0


if __name__ == "__main__":
    sys.exit(main())
