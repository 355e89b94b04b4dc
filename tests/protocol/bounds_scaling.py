#!/usr/bin/env python3
"""Verdicts of models whose clock constants are multiplied so that closed zones pass the range.

A model that compares no two clocks (no guard, invariant or query atom of the form x - y op c)
keeps its verdicts when every clock constant is multiplied by the same factor F > 0: the
guards, invariants, resets and query atoms all scale, so the regions do, and every run of one
model is a run of the other with its delays multiplied by F. Integer variables and their
constants stay as they are. Each random model here has an unscaled twin of small constants and
a scaled twin, with one of three factor modes in turn (the model's name says which):
- top: constants 0..6 and a factor that puts the largest near 2^30 - 2 = 1073741822, the
  largest that loads: sums of two constants, which closed zones hold (x - y == 2F and y <= 3F
  give x <= 5F), then pass 2^30, and of three pass 2^31;
- 2^28: constants 0..3 and F = 2^28, so that sums land on 3F = 2^30 - 2^28, 4F = 2^30 and
  5F = 2^30 + 2^28 exactly;
- (2^30-1)/3: constants 0..2 and F = 357913941, so that 3F = 2^30 - 1 exactly.
Lower bounds on 2^30 - 1 and 2^30 fit the raw encoding of a bound but lie outside the range;
larger constants than these would not load (4 * 2^28 and 3 * 357913941 pass 2^30 - 2).

Each query is asked of both twins under every trace option (0..3), both orders and every
representation. The unscaled twin's verdict under the initial options is the reference (held
against the liveness oracle's search over regions where the model has no integer variable and
no synchronisation); under the exact representations (0, 1) both twins must give it, under
bit-state hashing (2) and the convex hull (3) a verdict that the approximation allows next to
it. The scaled twin may also answer the error "Clock bounds of this search are beyond the range
zones can hold; no verdict." (counted as refused), where the README lists it: these models
compare no clocks, so only under trace 3, for a reachability query whose fastest trace's
elapsed time passes 2^30 - 2 (the unscaled twin's exact fastest trace to the goal, times F;
taken on trust under bit-state hashing, which may miss the fastest states, the convex hull,
which may find states that are not, and where the goal reads the deadlock atom, whose time
is not computed here). Anything else fails: another verdict, a refusal elsewhere, another
error, the server ending, or a query that takes longer than its timeout. Every trace the server
prints is stepped again with getSuccessor from the state before each step and must give
exactly the printed state. Under trace 3 a reachability trace to a goal without clock atoms
must be as fast in the scaled twin as the unscaled one's, times F: the time a trace's steps
need at least is computed here over exact zones.

Every printed state must read back as the zone it came from: the initial state, each trace
step (printed in the minimal form), the states of a simulation of the scaled twin from its
initial state (breadth first along what getTransitions lists, up to WALK states), and the
parts, enabled and deadlocked, that getTransitions gives for each of them under zoneFormat 1
and under 0. Each is sent to a server holding the twin with one more process, in a committed
location with a self-loop of no label, enabled in every state, so getTransitions prints that
part as the state it read; under zoneFormat 0 (every bound of the closed zone) it must equal
what the twin prints for the original (a step's by getSuccessor from the state before it), and
startState must take the state. The figures at the end count, per factor mode, the scaled
states of traces and simulation whose exact zone (computed here) holds a bound of 2^30 - 1 or
2^30, or a larger one.

Before the random models come fixed cases: models of faults met before (a closed zone whose
implied bound passes the range, fastest traces past 2^30, a search that ended the server,
refusals in models without clock differences, lower bounds on exactly 2^30 - 1 and 2^30, a
strict sum on 2^30 - 1, a leads-to beside an elapsed time past the range, and the shrunk
models this test found: fixed differences whose sums pass the range, trace states that
getTransitions refused or ended the server on), each with its unscaled twin.

Usage: bounds_scaling.py SERVER [--models N] [--seed S] [--verbose] [--shrink] [--no-fixed]
--models N random models, the factor modes in turn. --verbose names each refused query with
its options (twice: every check too). --shrink reduces each failing model greedily (edges,
atoms, resets, locations, disjuncts) while the scaled twin keeps failing the same way under the
option set that failed first, and prints the smaller model. SIGTERM or Ctrl-C stops a long run
with its figures. The exit status is 1 on any failure.
"""

import argparse
import collections
import itertools
import os
import random
import re
import signal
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

# The factor modes of the random models, taken in turn: (name, largest unscaled constant,
# factor or None). "top" puts the largest constant near the top of the range; 2^28 makes
# sums of constants land on 2^30 - 2^28, 2^30 and 2^30 + 2^28 (3F, 4F, 5F), and
# (2^30 - 1) / 3 makes 3F exactly 2^30 - 1: the raw encoding holds those lower bounds,
# the range does not. Their constants stop where 2F and 3F still load.
F28 = 1 << 28
F3 = 357913941
MODES = [("top", 6, None), ("2^28", LIMIT // F28, F28), ("(2^30-1)/3", LIMIT // F3, F3)]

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

    def xml(self, k=lambda c: c, probe=False):
        """The document; with probe, one more process (last) in a committed location with
        a self-loop of no label, whose enabled part in getTransitions is the state sent."""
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
        procs = list(self.procs)
        if probe:
            out.append('  <template><name>Probe</name><location id="p"><name>P</name>'
                       '<committed/></location><init ref="p"/><transition><source ref="p"/>'
                       '<target ref="p"/></transition></template>')
            procs.append("Probe")
        out.append("  <system>system %s;</system>" % ", ".join(procs))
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


def fdead(f):
    """Whether the formula reads the deadlock atom."""
    if f[0] == "dead":
        return True
    if f[0] == "not":
        return fdead(f[1])
    if f[0] in ("and", "or"):
        return any(fdead(g) for g in f[1])
    return False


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

def random_net(rng, top=6, edge=False):
    """One or two processes over two or three clocks. Every location has a way on (a ring
    through the locations, with random extra edges), upper bounds in invariants, guards of
    every comparison, and resets to 0 or to other constants, often of two clocks on one
    edge: closed zones then hold fixed differences, and with upper bounds on one clock the
    implied bounds on the other are sums of two constants. Constants are 0..top (upper
    bounds in invariants 1..top); with edge, two resets on one edge more often fix a
    difference of top or top - 1."""
    nclocks = rng.choice((2, 2, 3))
    clocks = ["x", "y", "z"][:nclocks]
    ivar = (0, rng.randint(1, 3)) if rng.random() < 0.4 else None
    nprocs = 1 if rng.random() < 0.55 else 2
    chans = []
    if rng.random() < 0.45:
        chans = ["c"] + (["d"] if rng.random() < 0.5 else [])
    net = Net(clocks, ivar, chans)
    net.top = top
    for p in range(nprocs):
        n = rng.randint(2, 4)
        locs = []
        for l in range(n):
            inv = []
            if rng.random() < 0.55:
                for x in rng.sample(range(nclocks), rng.choice((1, 1, 2))):
                    inv.append((x, rng.choice(("<", "<=", "<=")), rng.randint(1, top)))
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
            kw["guard"] = [(rng.randrange(nclocks), rng.choice(OPS + (">=", "==")), rng.randint(0, top))
                           for _ in range(rng.choice((0, 1, 1, 2)))]
            kw["resets"] = []
            for x in rng.sample(range(nclocks), rng.choice((0, 1, 1, 2, 2))):
                kw["resets"].append((x, 0 if rng.random() < 0.5 else rng.randint(1, top)))
            if edge and len(kw["resets"]) == 2 and rng.random() < 0.6:
                # A difference of the largest constants: a bound of 1 or 2 on one clock
                # then puts the other on the edge.
                kw["resets"] = [(kw["resets"][0][0], 0), (kw["resets"][1][0], rng.choice((top, top - 1)))]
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
        return ("clk", rng.randrange(len(net.clocks)), rng.choice(OPS),
                rng.randint(0, getattr(net, "top", 6)))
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

    # Lower bounds on exactly 2^30 - 1 and 2^30, which the raw encoding holds and the range
    # does not: at x == 3F the loop is disabled for good (y is 3F, or in [4F, 5F] after
    # it) and nothing stops time. The map is the same model with no scaling at all.
    n = Net(["x", "y"]).add("P", [("L0", [], "")],
                            [("L0", "L0", dict(guard=[(Y, "<=", 1)], resets=[(Y, 2)]))])
    q = [("-->", ("clk", X, "==", 3), ("clk", X, ">", 3)), ("A<>", ("clk", X, ">", 3), None)]
    cases.append(("lower bound on 2^30 beside a loop", n, q, F28))
    cases.append(("lower bound on 2^30 - 100 beside a loop", n, q,
                  {1: 100, 2: 200, 3: 1073741724}))
    n = Net(["x", "y"])
    n.add("P0", [("L0", [], ""), ("L1", [], "")],
          [("L0", "L1", dict(guard=[(Y, ">=", 3)], resets=[(Y, 1)]))])
    n.add("P1", [("L0", [], ""), ("L1", [], "")], [("L0", "L1", dict(guard=[(X, ">", 2)]))])
    cases.append(("lower bound on 2^30 in two processes", n,
                  [("-->", ("clk", X, ">=", 0), ("or", [("clk", Y, "<", 2), ("clk", Y, ">", 2)]))],
                  F28))

    # A strict sum on 2^30 - 1 (x < 2F beside x - y < 2F, y <= F): answered, deadlocked.
    n = Net(["x", "y"]).add("P", [("A", [(X, "<", 2)], ""), ("B", [(Y, "<=", 1)], ""), ("C", [], "")],
                            [("A", "B", dict(resets=[(Y, 0)])),
                             ("B", "C", dict(guard=[(Y, ">", 1), (X, ">", 2)]))])
    cases.append(("strict sum on 2^30 - 1", n,
                  [("E<>", ("dead",), None), ("A[]", ("not", ("dead",)), None),
                   ("E<>", ("and", [loc(n, 0, "B"), ("dead",)]), None)], F3))

    # The elapsed-time clock of trace 3 passes the range, but a leads-to has no fastest trace.
    n = Net(["x", "y"]).add("P", [("L0", [], ""), ("L1", [], "")],
                            [("L0", "L1", dict(guard=[(Y, "==", 3)], resets=[(Y, 0)])),
                             ("L1", "L0", dict(resets=[(X, 1)]))])
    cases.append(("leads-to beside a large elapsed time", n,
                  [("-->", ("true",), ("and", [("clk", X, ">", 2), ("clk", Y, ">", 0)])),
                   ("E[]", ("not", ("and", [("clk", X, ">", 2), ("clk", Y, ">", 0)])), None)],
                  268435455))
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


NEGATED = {"<": ">=", "<=": ">", ">": "<=", ">=": "<"}


def dnf(f, negated=False):
    """The formula as a list of conjunctions of atoms (a negated location or integer atom
    as ("not", atom)); the deadlock atom counts as true either way."""
    kind = f[0]
    if kind == "not":
        return dnf(f[1], not negated)
    if kind in ("and", "or"):
        parts = [dnf(g, negated) for g in f[1]]
        if (kind == "and") != negated:
            out = [[]]
            for part in parts:
                out = [a + b for a in out for b in part]
            return out
        return [c for part in parts for c in part]
    if kind == "true":
        return [] if negated else [[]]
    if kind == "dead":
        return [[]]
    if not negated:
        return [[f]]
    if kind == "clk":
        if f[2] == "==":
            return [[("clk", f[1], "<", f[3])], [("clk", f[1], ">", f[3])]]
        return [[("clk", f[1], NEGATED[f[2]], f[3])]]
    return [[("not", f)]]


def least_time(net, steps, goal=None, observe=None):
    """The lower bound (value, strict) of the elapsed time over the states of a run along the
    printed steps (with goal, those of the last state where the goal formula can hold), or
    None when the steps cannot be followed here. observe(index, zone) sees the exact zone
    of each step."""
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
    for index, (_, transitions) in enumerate(steps):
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
        if observe is not None:
            observe(index, z)
    if goal is None:
        low = z.d[0][n + 1]
        return (-low[0], low[1])

    def holds(atom):
        if atom[0] == "not":
            return not holds(atom[1])
        if atom[0] == "loc":
            return locs[atom[1]] == atom[2]
        return cmp(ivalue, atom[1], atom[2])
    best = None
    for conjunction in dnf(goal):
        if not all(holds(a) for a in conjunction if a[0] != "clk"):
            continue
        part = Zone(n)
        part.d = [row[:] for row in z.d]
        for a in conjunction:
            if a[0] == "clk":
                part.constrain(a[1] + 1, a[2], a[3])
        if part.close():
            low = part.d[0][n + 1]
            t = (-low[0], low[1])
            if best is None or t < best:
                best = t
    return best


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
        self.drain_to_banner(message)
        return message

    def drain_to_banner(self, message):
        """Reads up to the version banner that a request was followed by; message is the
        error the request got, if any, named when the reply ends early."""
        try:
            while self.line() != BANNER[0]:
                pass
            self.expect(".")
        except ServerError as e:
            if message is None:
                raise
            raise ServerError("%r, then %s" % (message, e))

    def transitions(self, state):
        """getTransitions: a list of (part, transitions), the deadlocked parts with no
        transitions, or the error message (a string)."""
        self.send("getTransitions\n" + "\n".join(state) + "\nversion\n")
        first = self.line()
        if first == "error":
            message = self.line()
            self.expect(".")
            self.drain_to_banner(message)
            return message
        if first != "ok":
            raise ServerError("expected ok, got %r" % first)
        parts = []
        while True:
            part = self.read_state()
            if part is None:
                break
            parts.append((part, self.read_references()))
        self.ok()
        self.expect(BANNER[0])
        self.expect(".")
        return parts

    def start_state(self, lines):
        """startState with a client state: None when set, else the reply's message (the
        rest of the request read up to the version banner requested after it)."""
        self.send("startState\n" + "\n".join(lines) + "\nversion\n")
        first = self.line()
        message = None
        if first == "error":
            message = self.line()
            self.expect(".")
        elif first != "ok":
            raise ServerError("expected ok, got %r" % first)
        else:
            self.expect(".")
        while self.line() != BANNER[0]:
            pass
        self.expect(".")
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

    def ensure(self, options, document):
        """prepare() unless the server already runs with these options and document."""
        if self.server is None or self.server.proc.poll() is not None or \
                self.options != dict(options) or self.document != document:
            self.prepare(options, document)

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


def died(result):
    return isinstance(result, tuple) and len(result) == 2 and result[0] == "died"


def bounds(state):
    """The raw bounds of a state block (the third line of each constraint)."""
    start = state.index(".") + 1
    out = []
    i = start
    while state[i] != ".":
        out.append(state[i + 2])
        i += 4
    return out


def show(state):
    return "|".join(state)


class RoundTrip:
    """Every printed state sent back must read as the zone it was printed from. Two more
    servers hold the twin under zoneFormat 0 (and the search's trace option, which decides
    the hidden clock): zero the twin itself, which prints every bound of a state (a trace
    step's by getSuccessor from the step before it), and probe the twin with the probe
    process, whose enabled part in getTransitions is the state as it was read, printed in
    the same form. A state printed under zoneFormat 1 or 0 reads back right when the probe
    prints for it what zero printed; startState must take it too. Done once per twin,
    trace option and state."""

    def __init__(self, path):
        self.zero = Session(path)
        self.probe = Session(path)
        self.done = {}  # (document, trace option, state) -> its parts in getTransitions
        self.parts = []
        self.count = 0
        self.edge = 0  # of them with a bound on 2^30 - 2 or past it (clamped)

    def use(self, main, net, k, options):
        """The main session (zoneFormat 1) and the twin that the next states come from."""
        self.main = main
        self.nprocs = len(net.procs)
        # Only trace 3 changes the zones (its hidden clock).
        trace = 3 if options["trace"] == 3 else 0
        opts = dict(trace=trace, zoneFormat=0)
        document = net.xml(k)
        self.key = (document, trace)
        self.zero_setup = (opts, document)
        self.probe_setup = (opts, net.xml(k, probe=True))

    def close(self):
        self.zero.close()
        self.probe.close()

    def read_back(self, state):
        """(the state as the probe read it, in form 0, None) or (None, what went wrong)."""
        probed = state[:self.nprocs] + ("0",) + state[self.nprocs:]
        parts = self.probe.call("transitions", probed)
        if died(parts):
            return None, "getTransitions with the probe: %s" % parts[1]
        if isinstance(parts, str):
            return None, "getTransitions with the probe answers %r" % parts
        for part, transitions in parts:
            if transitions == [(self.nprocs, 1)]:
                return part[:self.nprocs] + part[self.nprocs + 1:], None
        return None, "the probe's edge is not enabled: %s" % show(probed)

    def check(self, printed, form0, zf):
        """printed is a state as printed under zoneFormat zf, form0 the same under 0."""
        got, why = self.read_back(printed)
        if why:
            return why
        self.count += 1
        if any(int(b) >= 2 * LIMIT or int(b) <= 1 - 2 * LIMIT for b in bounds(form0)):
            self.edge += 1
        if got != form0:
            return ("a state printed under zoneFormat %d reads back as another zone: %s reads "
                    "back as %s, printed under zoneFormat 0 as %s" % (zf, show(printed), show(got),
                                                                       show(form0)))
        message = self.zero.call("start_state", printed)
        if died(message):
            return "startState: %s" % message[1]
        if message is not None:
            return "startState refuses a printed state: %s answers %r" % (show(printed), message)
        return None

    def step(self, previous, transitions, printed):
        """Round trips of a state printed under zoneFormat 1 (previous is the state before
        the step, None for the initial state), then of the parts getTransitions gives for
        it under zoneFormat 1 and 0; None, or what went wrong."""
        if (self.key, printed) in self.done:
            self.parts = self.done[self.key, printed]
            return None
        self.done[self.key, printed] = self.parts = []
        self.zero.ensure(*self.zero_setup)
        self.probe.ensure(*self.probe_setup)
        if previous is None:
            form0 = self.zero.call("initial_state")
        else:
            form0 = self.zero.call("successor", previous, transitions)
        if died(form0):
            return "under zoneFormat 0: %s" % form0[1]
        if form0 is None:
            return "under zoneFormat 0 no state for %s" % show(printed)
        why = self.check(printed, form0, 1) or self.check(form0, form0, 0)
        if why:
            return why
        parts1 = self.main.call("transitions", printed)
        parts0 = self.zero.call("transitions", printed)
        for name, parts in (("", parts1), (" under zoneFormat 0", parts0)):
            if died(parts):
                return "getTransitions%s: %s" % (name, parts[1])
            if isinstance(parts, str):
                return "getTransitions%s answers %r" % (name, parts)
        if [t for _, t in parts1] != [t for _, t in parts0]:
            return ("getTransitions gives other parts under zoneFormat 0: %s: %r against %r"
                    % (show(printed), [t for _, t in parts1], [t for _, t in parts0]))
        for (p1, _), (p0, _) in zip(parts1, parts0):
            why = self.check(p1, p0, 1) or self.check(p0, p0, 0)
            if why:
                return why
        self.done[self.key, printed] = self.parts = parts1
        return None

    def walk(self, limit):
        """Simulation from the initial state, breadth first along the transitions that
        getTransitions lists, each state getSuccessor gives read back as by step(), up to
        limit states: (None or what went wrong, the paths of the states visited, each a
        list of (state, transitions into it))."""
        initial = self.main.call("initial_state")
        if died(initial):
            return "getInitialState: %s" % initial[1], []
        queue = collections.deque([(initial, None, None, [])] if initial is not None else [])
        seen = set([initial])
        paths = []
        while queue and len(paths) < limit:
            state, previous, transitions, path = queue.popleft()
            why = self.step(previous, transitions, state)
            if why:
                return "simulation, %d steps from the initial state: %s" % (len(path), why), paths
            paths.append(path)
            for _, moves in self.parts:
                if not moves:
                    continue
                successor = self.main.call("successor", state, moves)
                if died(successor):
                    return "simulation: getSuccessor: %s" % successor[1], paths
                if successor is not None and successor not in seen:
                    seen.add(successor)
                    queue.append((successor, state, moves, path + [(successor, moves)]))
        return None, paths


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
        self.mode = "fixed"
        self.seen_states = set()
        self.modes = {}  # factor mode -> counts: models, checks, scaled, refused, refusal kinds

    def count(self, what, twin=None, kind=None):
        counts = self.modes.setdefault(self.mode, {"models": 0, "checks": 0, "scaled": 0,
                                                   "refused": 0, "kinds": {}, "trace states": 0, "on the edge": 0,
                                                   "past 2^30": 0})
        if what == "models":
            self.models += 1
        elif what == "checks":
            self.checks += 1
            if twin == "scaled":
                counts["scaled"] += 1
        elif what == "refused":
            self.refused += 1
            counts["kinds"][kind] = counts["kinds"].get(kind, 0) + 1
        counts[what] += 1


LISTED_REFUSAL = "fastest trace past 2^30 - 2"
UNKNOWN_TIME = "fastest trace of a time not computed here"
APPROXIMATE = "trace 3 under an approximation"


def refusal_kind(q, text, want, options, scale, elapsed):
    """Which refusal of the README the scaled twin's refusal is: the models compare no
    clocks, so only a fastest trace whose elapsed time passes 2^30 - 2 is listed (the
    unscaled twin's exact fastest trace, times the factor, tells)."""
    if options["trace"] != 3:
        return "other"
    if q[0] not in ("E<>", "A[]"):
        return "trace 3 with no fastest trace"
    if options["representation"] in (2, 3):
        # Bit-state hashing may miss the fast states, the hull find states that are not.
        return APPROXIMATE
    if want != found_verdict(text):
        return "trace 3 with no fastest trace"
    if elapsed is None or isinstance(scale, dict) or fdead(q[1]):
        # The time of a deadlock is not computed here.
        return UNKNOWN_TIME
    if elapsed[0] * scale > LIMIT or (elapsed[0] * scale == LIMIT and elapsed[1]):
        return LISTED_REFUSAL
    return "fastest trace within the range"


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


def replay(session, steps, trips=None):
    """None when every printed step is what getSuccessor gives from the state before it and
    getTransitions answers every printed state, else what went wrong. With trips (a
    RoundTrip set up for the twin) the initial state and every step read back too."""
    result = session.call("initial_state")
    if isinstance(result, tuple) and result and result[0] == "died":
        return "getInitialState: %s" % result[1]
    state = result
    if state is None:
        return "trace printed from an initial state that violates its invariants"
    if trips is not None:
        why = trips.step(None, None, state)
        if why:
            return "initial state: %s" % why
    for index, (printed, transitions) in enumerate(steps):
        stepped = session.call("successor", state, transitions)
        if isinstance(stepped, tuple) and stepped and stepped[0] == "died":
            return "step %d: getSuccessor: %s" % (index, stepped[1])
        if stepped != printed:
            return "step %d: printed %r, getSuccessor gives %r" % (index, printed, stepped)
        if trips is not None:
            why = trips.step(state, transitions, printed)
            if why:
                return "step %d: %s" % (index, why)
        else:
            message = session.call("transitions_answered", printed)
            if isinstance(message, tuple) and message and message[0] == "died":
                return "step %d: getTransitions: %s" % (index, message[1])
            if message is not None:
                return "step %d: getTransitions answers %r" % (index, message)
        state = printed
    return None


WALK = 30  # states of the scaled twin visited by simulation from the initial state
EDGE = (1 << 30) - 1, 1 << 30  # the lower bounds the raw encoding holds and the range does not


def edge_coverage(net, steps, scale, document, stats):
    """Counts the distinct trace states of the scaled twin whose exact zone (the unscaled
    twin's along the same steps, times the factor) bounds a clock or a difference by 2^30 - 1
    or 2^30, or by more than 2^30."""
    def observe(index, z):
        key = (document, steps[index][0])
        if key in stats.seen_states:
            return
        stats.seen_states.add(key)
        stats.count("trace states")
        n = len(net.clocks) + 1
        values = set(abs(z.d[i][j][0]) * scale for i in range(n) for j in range(n)
                     if i != j and z.d[i][j] is not INF)
        if values & set(EDGE):
            stats.count("on the edge")
        if any(v > EDGE[1] for v in values):
            stats.count("past 2^30")
    least_time(net, steps, observe=observe)


def check_case(session, net, queries, scale, stats, verbose, only=None, trips=None):
    """Failures of one model: dicts with the twin, the query, the options and the answers.
    scale is a factor or a map of clock constants; only restricts to one option set; trips
    (a RoundTrip) reads every printed state back."""
    if isinstance(scale, dict):
        k = lambda c, m=scale: m.get(c, c)
    else:
        k = lambda c, f=scale: c * f
    for c in net.constants() + [c for q in queries for c in fconstants(q[1]) + fconstants(q[2])]:
        assert 0 <= k(c) <= LIMIT, (c, k(c))
    identity = lambda c: c
    twins = [("unscaled", net.xml(), [qtext(net, q) for q in queries], identity),
             ("scaled", net.xml(k), [qtext(net, q, k) for q in queries], k)]
    failures = []
    reference = [None] * len(queries)
    option_sets = [REFERENCE] + [o for o in OPTION_SETS if o != REFERENCE]
    if only is not None:
        option_sets = [REFERENCE] + ([only] if only != REFERENCE else [])
    fastest = {}  # (options key, query index) -> least time of the unscaled trace
    elapsed = {}  # query index -> least time of the unscaled twin's exact trace under trace 3

    for options in option_sets:
        key = tuple(sorted(options.items()))
        for twin, document, texts, kmap in twins:
            if trips is not None:
                trips.use(session, net, kmap, options)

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
                stats.count("checks", twin)
                allowed = allowed_verdicts(want, text, options["representation"])
                if answer == REFUSAL and twin == "scaled":
                    kind = refusal_kind(q, text, want, options, scale, elapsed.get(i))
                    stats.count("refused", twin, kind)
                    if verbose:
                        print("  refused (%s): %s under %s" % (kind, text, " ".join("%s %s" % kv for kv in key)))
                    if kind in (LISTED_REFUSAL, UNKNOWN_TIME, APPROXIMATE):
                        return
                why = None
                if answer == REFUSAL and twin == "scaled":
                    why = "a refusal the README does not list (%s)" % kind
                    if elapsed.get(i) is not None:
                        why += ": the unscaled twin's fastest trace needs %s" % time_text(elapsed[i])
                elif answer not in allowed:
                    why = "answer not allowed (%s)" % " or ".join(sorted(allowed))
                else:
                    traced = options["trace"] != 0 and answer == found_verdict(text)
                    if (steps is not None) != traced:
                        why = "verdict %s %s a trace" % (answer, "without" if traced else "with")
                    elif steps is not None:
                        stats.traces += 1
                        if twin == "scaled" and not isinstance(scale, dict):
                            edge_coverage(net, steps, scale, document, stats)
                        why = replay(session, steps, trips)
                        if why is None and twin == "unscaled" and options["trace"] == 3 \
                                and q[0] in ("E<>", "A[]") and options["representation"] in (0, 1) \
                                and i not in elapsed:
                            elapsed[i] = least_time(net, steps,
                                                    q[1] if q[0] == "E<>" else ("not", q[1]))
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
            if trips is not None and twin == "scaled" and options == REFERENCE:
                why, paths = trips.walk(WALK)
                if not isinstance(scale, dict):
                    for path in paths:
                        edge_coverage(net, path, scale, document, stats)
                if why:
                    stats.wrong += 1
                    failures.append(dict(twin=twin, query="(simulation)", options=options,
                                         answer="-", reference=None, document=document,
                                         why=why, index=0))
    return failures


def time_text(t):
    return "%s%d" % (">" if t[1] else ">=", t[0])


ROUND_TRIP_KINDS = ("a state printed under zoneFormat 1 reads back as another zone",
                    "a state printed under zoneFormat 0 reads back as another zone",
                    "startState refuses a printed state",
                    "getTransitions gives other parts under zoneFormat 0",
                    "the probe's edge is not enabled")


def failure_kind(f):
    """What went wrong, without the details that differ between option sets."""
    why = re.sub(r"^(step \d+|initial state|simulation, \d+ steps from the initial state): ", "",
                 f["why"])
    for kind in ROUND_TRIP_KINDS:
        if why.startswith(kind):
            return kind
    if why.startswith("answer not allowed") or why.startswith("the unscaled twin"):
        return "answer " + f["answer"]
    if why.startswith("printed"):
        return "a printed step differs from getSuccessor's"
    if why.startswith("fastest"):
        return "a slower trace than the unscaled twin's under trace 3"
    if why.startswith("a refusal the README does not list"):
        return why.split(":")[0]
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


def shrink(session, net, queries, scale, failure, trips=None):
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
            found = check_case(session, m, qs, scale, Stats(), 0, only=options, trips=trips)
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
    cases = [] if args.no_fixed else [(name, n, qs, s, "fixed") for name, n, qs, s in fixed_cases()]
    for m in range(args.models):
        mode, top, factor = MODES[m % len(MODES)]
        net = random_net(rng, top, factor is not None)
        qs = random_queries(rng, net)
        cases.append(("random model %d (seed %d, factor %s)" % (m, args.seed, mode), net, qs,
                      factor or scale_factors(net, qs, rng), mode))

    session = Session(args.server)
    trips = RoundTrip(args.server)
    stats = Stats()
    started = time.time()
    def stop(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, stop)
    interrupted = False
    name = "the first model"
    try:
        for name, net, qs, scale, mode in cases:
            stats.mode = mode
            stats.count("models")
            failures = check_case(session, net, qs, scale, stats, args.verbose, trips=trips)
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
                        shrunk = shrink(session, net, qs, scale, f, trips)
                    report(f, scale, shrunk)
                    shown += 1
                print("  %s twin, %s: %s under %d option sets: %s" % (
                    f["twin"], f["query"], failure_kind(f), len(same),
                    "; ".join("t%d o%d r%d" % (g["options"]["trace"], g["options"]["order"],
                                               g["options"]["representation"]) for g in same[:12])))
    except KeyboardInterrupt:
        # A long run stopped by hand still says what it found.
        interrupted = True
        print("interrupted in %s" % name)
    finally:
        session.close()
        trips.close()
    for mode, counts in sorted(stats.modes.items()):
        print("factor %s: %d models, %d checks (%d scaled), %d refused%s; %d scaled states of "
              "traces and simulation, whose exact zone bounds something by 2^30 - 1 or 2^30 in "
              "%d, by more in %d" % (
                  mode, counts["models"], counts["checks"], counts["scaled"], counts["refused"],
                  "".join(", %d %s" % (n, kind) for kind, n in sorted(counts["kinds"].items())),
                  counts["trace states"], counts["on the edge"], counts["past 2^30"]))
    print("%d models passed, %d failed; %d checks, %d scaled checks refused, %d wrong; "
          "%d traces replayed, %d fastest traces timed, %d printed states read back (%d with a "
          "bound on 2^30 - 2 or clamped), %d references held against the region search (%.0f s)" %
          (stats.models - stats.failed_models, stats.failed_models, stats.checks, stats.refused,
           stats.wrong, stats.traces, stats.timed, trips.count, trips.edge, stats.oracle,
           time.time() - started))
    return 1 if stats.failed_models or interrupted else 0


if __name__ == "__main__":
    sys.exit(main())
