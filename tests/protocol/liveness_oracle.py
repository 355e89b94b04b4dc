#!/usr/bin/env python3
"""Liveness verdicts of the real server binary against an explicit search over regions.

Random tiny models (one or two processes, clocks x and y, every location of the first
process bounding both clocks by its invariant, integer constants 0..4, strict and non-strict
bounds, clock differences, resets to 0) and random formulas of several disjuncts (location
atoms, clock atoms whose disjunctions leave gaps along a delay line, `deadlock` and
`not deadlock`). Queries: E[] f, A<> f and p --> q.

E[] f holds when some run stays in f for ever: a reachable cycle of states inside f, or a
reachable state that is deadlocked (no transition now or after any delay) while f holds at
every point delay reaches. The default search is over regions (integer parts and the order
of the fractional parts; every atom, the deadlock atom included, is constant on a region),
which is exact and follows runs whose delays shrink for ever. --grid K searches the grid of
step 1/K instead (delay steps checked at both ends and the midpoint, transitions at grid
points): a grid run is a real run, but a missing grid witness may be the grid's, so such
disagreements are tried again on finer grids. Formulas whose normal form (of the formula the
search keeps) has more than --max-disjuncts disjuncts are left out (none by default; the
negation of a formula of several disjuncts can have dozens, which delay may pass between in
many orders).

Usage: liveness_oracle.py SERVER [--models N] [--seed S] [--grid K]
"""

import argparse
import random
import sys
import threading
from functools import lru_cache

from protocol_client import Client

sys.setrecursionlimit(100000)

CLOCKS = ("x", "y")
OPS = ("<", "<=", ">", ">=", "==")


class Server(Client):
    def check(self, query, timeout=20):
        timer = threading.Timer(timeout, self.proc.kill)
        timer.start()
        try:
            return self._check(query)
        except RuntimeError:
            return "timeout"
        finally:
            timer.cancel()

    def _check(self, query):
        self.send("modelCheck\n" + query + "\n.\n")
        first = self.line()
        if first == "error":
            message = self.line()
            self.expect(".")
            return "error: " + message
        assert first == "ok", first
        verdict = self.line()
        line = self.line()
        if line != ".":
            raise RuntimeError("unexpected trace; run with trace 0")
        return verdict


# Atoms: ("loc", p, l), ("clk", i, j, op, c) meaning x_i - x_j op c (j = -1: x_i op c),
# ("dead",), ("ndead",); formulas: ("or", [..]), ("and", [..]), ("true",).

def cmp(a, op, b):
    return {"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b, "==": a == b}[op]


def clock_text(atom):
    _, i, j, op, c = atom
    left = CLOCKS[i] if j < 0 else "%s - %s" % (CLOCKS[i], CLOCKS[j])
    return "%s %s %d" % (left, op, c)


def formula_text(f):
    kind = f[0]
    if kind == "loc":
        return "P%d.L%d" % (f[1], f[2])
    if kind == "clk":
        return clock_text(f)
    if kind == "dead":
        return "deadlock"
    if kind == "ndead":
        return "not deadlock"
    if kind == "true":
        return "true"
    if kind == "not":
        return "not (%s)" % formula_text(f[1])
    parts = [formula_text(g) for g in f[1]]
    if not parts:
        return "true" if kind == "and" else "false"
    return "(" + (" %s " % kind).join(parts) + ")"


class Model:
    def __init__(self, rng, large=False):
        self.procs = rng.choice((1, 1, 2))
        self.nlocs = [rng.choice((2, 3)) for _ in range(self.procs)]
        if large:
            self.nlocs[0] = rng.randint(4, 6)
        if self.procs == 2:
            self.nlocs[1] = 2
        # Invariants: per process and location a list of clock atoms bounding clocks.
        self.inv = []
        for p in range(self.procs):
            locs = []
            for l in range(self.nlocs[p]):
                atoms = []
                for i in range(2):
                    if p == 0 or rng.random() < 0.3:
                        c = rng.randint(1, 4)
                        atoms.append(("clk", i, -1, rng.choice(("<=", "<=", "<")), c))
                locs.append(atoms)
            self.inv.append(locs)
        # Urgent locations (time cannot pass while a process is in one).
        self.urgent = [[l > 0 and rng.random() < 0.15 for l in range(self.nlocs[p])] for p in range(self.procs)]
        # Edges: (process, source, target, guard atoms, reset clocks).
        self.edges = []
        for p in range(self.procs):
            count = rng.randint(2, 4) if p == 0 else rng.randint(1, 2)
            if large and p == 0:
                count = rng.randint(5, 9)
            for _ in range(count):
                s = rng.randrange(self.nlocs[p])
                t = rng.randrange(self.nlocs[p])
                guard = [random_clock_atom(rng) for _ in range(rng.choice((0, 1, 1, 2)))]
                resets = tuple(i for i in range(2) if rng.random() < 0.4)
                self.edges.append((p, s, t, guard, resets))

    def xml(self):
        out = ['<?xml version="1.0" encoding="utf-8"?>', "<nta>", "  <declaration>clock x, y;</declaration>"]
        for p in range(self.procs):
            out.append("  <template>")
            out.append("    <name>P%d</name>" % p)
            for l in range(self.nlocs[p]):
                inv = " &amp;&amp; ".join(esc(clock_text(a)) for a in self.inv[p][l])
                label = '<label kind="invariant">%s</label>' % inv if inv else ""
                if self.urgent[p][l]:
                    label += "<urgent/>"
                out.append('    <location id="p%dl%d"><name>L%d</name>%s</location>' % (p, l, l, label))
            out.append('    <init ref="p%dl0"/>' % p)
            for (q, s, t, guard, resets) in self.edges:
                if q != p:
                    continue
                out.append("    <transition>")
                out.append('      <source ref="p%dl%d"/>' % (p, s))
                out.append('      <target ref="p%dl%d"/>' % (p, t))
                if guard:
                    out.append('      <label kind="guard">%s</label>' %
                               " &amp;&amp; ".join(esc(clock_text(a)) for a in guard))
                if resets:
                    out.append('      <label kind="assignment">%s</label>' %
                               ", ".join("%s := 0" % CLOCKS[i] for i in resets))
                out.append("    </transition>")
            out.append("  </template>")
        out.append("  <system>system %s;</system>" % ", ".join("P%d" % p for p in range(self.procs)))
        out.append("</nta>")
        return "\n".join(out) + "\n"


def dnf_size(f, negated=False):
    """The number of disjuncts of the normal form the server builds (roughly): the delay
    across disjuncts tries chains of them, so large forms are left out."""
    kind = f[0]
    if kind == "not":
        return dnf_size(f[1], not negated)
    if kind in ("or", "and"):
        sizes = [dnf_size(g, negated) for g in f[1]]
        if (kind == "or") != negated:
            return sum(sizes) if sizes else 1
        product = 1
        for n in sizes:
            product *= n
        return product
    if kind == "clk" and negated and f[3] == "==":
        return 2
    return 1


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def random_clock_atom(rng):
    r = rng.random()
    if r < 0.6:
        return ("clk", rng.randrange(2), -1, rng.choice(OPS), rng.randint(0, 4))
    i = rng.randrange(2)
    return ("clk", i, 1 - i, rng.choice(OPS), rng.randint(-2, 3))


def random_formula(rng, model):
    """A disjunction of conjunctions; disjuncts often pin a location so that the formula
    differs between the discrete states before and after a transition."""
    disjuncts = []
    for _ in range(rng.choice((1, 2, 2, 3, 3))):
        atoms = []
        if rng.random() < 0.6:
            p = rng.randrange(model.procs)
            atoms.append(("loc", p, rng.randrange(model.nlocs[p])))
        r = rng.random()
        if r < 0.35:
            # A gap along delay lines: two bounds of one clock.
            # A gap along delay lines: an upper bound of one clock or a lower bound of one
            # (the same clock or the other, whose union leaves out a corner).
            i = rng.randrange(2)
            j = i if rng.random() < 0.5 else 1 - i
            a = rng.randint(0, 3)
            b = rng.randint(a + 1, 4) if j == i else rng.randint(1, 4)
            atoms.append(("or", [("clk", i, -1, rng.choice(("<=", "<")), a),
                                 ("clk", j, -1, rng.choice((">=", ">")), b)]))
        elif r < 0.75:
            for _ in range(rng.choice((1, 1, 2))):
                atoms.append(random_clock_atom(rng))
        if rng.random() < 0.3:
            atoms.append(rng.choice((("dead",), ("ndead",))))
        disjuncts.append(("and", atoms))
    return ("or", disjuncts)


class Oracle:
    """Explicit search over grid valuations. Coordinates are in half steps: grid states lie
    at even coordinates, the midpoints of delay steps at odd ones."""

    def __init__(self, model, k):
        self.m = model
        self.k = k
        self.h = 2 * k  # half steps per time unit
        self.init = tuple([0] * model.procs)
        self.deadlocked = lru_cache(maxsize=None)(self._deadlocked)

    def atom(self, a, v):
        _, i, j, op, c = a
        value = v[i] - (v[j] if j >= 0 else 0)
        return cmp(value, op, c * self.h)

    def may_delay(self, locs):
        urgent = getattr(self.m, "urgent", None)
        return not urgent or not any(urgent[p][l] for p, l in enumerate(locs))

    def invariant(self, locs, v):
        return all(self.atom(a, v) for p, l in enumerate(locs) for a in self.m.inv[p][l])

    def moves(self, locs, v):
        """Discrete successors at point v (target invariant holding)."""
        out = []
        for (p, s, t, guard, resets) in self.m.edges:
            if locs[p] != s or not all(self.atom(a, v) for a in guard):
                continue
            nl = list(locs)
            nl[p] = t
            nl = tuple(nl)
            nv = tuple(0 if i in resets else v[i] for i in range(2))
            if self.invariant(nl, nv):
                out.append((nl, nv))
        return out

    def _deadlocked(self, locs, v):
        t = 0
        while True:
            w = (v[0] + t, v[1] + t)
            if not self.invariant(locs, w):
                return True
            if self.moves(locs, w):
                return False
            if not self.may_delay(locs):
                return True
            t += 1

    def holds(self, f, locs, v):
        kind = f[0]
        if kind == "loc":
            return locs[f[1]] == f[2]
        if kind == "clk":
            return self.atom(f, v)
        if kind == "dead":
            return self.deadlocked(locs, v)
        if kind == "ndead":
            return not self.deadlocked(locs, v)
        if kind == "true":
            return True
        if kind == "not":
            return not self.holds(f[1], locs, v)
        if kind == "and":
            return all(self.holds(g, locs, v) for g in f[1])
        return any(self.holds(g, locs, v) for g in f[1])

    def successors(self, f, state):
        locs, v = state
        out = []
        a = (v[0] + 1, v[1] + 1)
        b = (v[0] + 2, v[1] + 2)
        if self.may_delay(locs) and all(self.invariant(locs, w) and self.holds(f, locs, w) for w in (a, b)):
            out.append((locs, b))
        for nl, nv in self.moves(locs, v):
            if self.holds(f, nl, nv):
                out.append((nl, nv))
        return out

    def keeps_deadlocked(self, f, state):
        locs, v = state
        if not self.deadlocked(locs, v):
            return False
        t = 0
        while True:
            w = (v[0] + t, v[1] + t)
            if not self.invariant(locs, w):
                return True
            if not self.holds(f, locs, w):
                return False
            if not self.may_delay(locs):
                return True
            t += 1

    def graph(self, f, starts):
        """The grid states reachable inside f from the starts (each in f and its invariant)."""
        succ = {}
        stack = list(starts)
        for s in starts:
            succ.setdefault(s, None)
        while stack:
            s = stack.pop()
            if succ[s] is not None:
                continue
            succ[s] = self.successors(f, s)
            for t in succ[s]:
                if t not in succ:
                    succ[t] = None
                    stack.append(t)
        return succ

    def lasting(self, f, starts):
        """The states of the graph from which some grid run keeps f for ever."""
        succ = self.graph(f, starts)
        good = set(s for s in succ if self.keeps_deadlocked(f, s))
        # States on cycles: Tarjan's strongly connected components, iteratively.
        index, low, on, stack, order = {}, {}, set(), [], [0]
        for root in succ:
            if root in index:
                continue
            work = [(root, iter(succ[root]))]
            index[root] = low[root] = order[0]
            order[0] += 1
            stack.append(root)
            on.add(root)
            while work:
                node, it = work[-1]
                advanced = False
                for t in it:
                    if t not in index:
                        index[t] = low[t] = order[0]
                        order[0] += 1
                        stack.append(t)
                        on.add(t)
                        work.append((t, iter(succ[t])))
                        advanced = True
                        break
                    if t in on:
                        low[node] = min(low[node], index[t])
                if advanced:
                    continue
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    comp = []
                    while True:
                        t = stack.pop()
                        on.discard(t)
                        comp.append(t)
                        if t == node:
                            break
                    if len(comp) > 1 or node in succ[node]:
                        good.update(comp)
        # Backward closure inside the graph.
        pred = {}
        for s, ts in succ.items():
            for t in ts:
                pred.setdefault(t, []).append(s)
        result = set(good)
        stack = list(good)
        while stack:
            t = stack.pop()
            for s in pred.get(t, ()):
                if s not in result:
                    result.add(s)
                    stack.append(s)
        return result

    def start(self):
        s = (self.init, (0, 0))
        return s if self.invariant(*s) else None

    def eg(self, f):
        s = self.start()
        if s is None or not self.holds(f, *s):
            return False
        return s in self.lasting(f, [s])

    def leadsto_fails(self, p, q):
        s = self.start()
        if s is None:
            return False
        reach = self.graph(("true",), [s])
        nq = ("not", q)
        starts = [t for t in reach if self.holds(p, *t) and self.holds(nq, *t)]
        if not starts:
            return False
        lasting = self.lasting(nq, starts)
        return any(t in lasting for t in starts)


# Regions of two clocks bounded by the invariants: integer parts and the order of the
# fractional parts. Class "00" both fractions 0, "0+" only y's positive, "+0" only x's,
# "<" 0 < frac x < frac y, "=" equal and positive, ">" 0 < frac y < frac x.
FRACTIONS = {"00": (0, 0), "0+": (0, 3), "+0": (3, 0), "<": (2, 4), "=": (3, 3), ">": (4, 2)}
LATER = {"00": (0, 0, "="), "0+": (0, 0, "<"), "+0": (0, 0, ">"), "<": (0, 1, "+0"),
         ">": (1, 0, "0+"), "=": (1, 1, "00")}


class RegionOracle(Oracle):
    """The same search over regions instead of grid points: exact, time-convergent runs
    included (a grid cannot follow delays that shrink for ever)."""

    def __init__(self, model):
        Oracle.__init__(self, model, 1)
        self.h = 6

    def point(self, r):
        a, b, c = r
        fx, fy = FRACTIONS[c]
        return (6 * a + fx, 6 * b + fy)

    def atom(self, a, r):
        return Oracle.atom(self, a, self.point(r))

    def later(self, r):
        da, db, c = LATER[r[2]]
        return (r[0] + da, r[1] + db, c)

    def reset(self, r, resets):
        a, b, c = r
        fx, fy = FRACTIONS[c]
        if 0 in resets:
            a, fx = 0, 0
        if 1 in resets:
            b, fy = 0, 0
        if fx == 0:
            c = "00" if fy == 0 else "0+"
        elif fy == 0:
            c = "+0"
        return (a, b, c)

    def moves(self, locs, r):
        out = []
        for (p, s, t, guard, resets) in self.m.edges:
            if locs[p] != s or not all(self.atom(a, r) for a in guard):
                continue
            nl = list(locs)
            nl[p] = t
            nl = tuple(nl)
            nr = self.reset(r, resets)
            if self.invariant(nl, nr):
                out.append((nl, nr))
        return out

    def _deadlocked(self, locs, r):
        while self.invariant(locs, r):
            if self.moves(locs, r):
                return False
            if not self.may_delay(locs):
                break
            r = self.later(r)
        return True

    def successors(self, f, state):
        locs, r = state
        out = []
        n = self.later(r)
        if self.may_delay(locs) and self.invariant(locs, n) and self.holds(f, locs, n):
            out.append((locs, n))
        for nl, nr in self.moves(locs, r):
            if self.holds(f, nl, nr):
                out.append((nl, nr))
        return out

    def keeps_deadlocked(self, f, state):
        locs, r = state
        if not self.deadlocked(locs, r):
            return False
        while self.invariant(locs, r):
            if not self.holds(f, locs, r):
                return False
            if not self.may_delay(locs):
                break
            r = self.later(r)
        return True

    def start(self):
        s = (self.init, (0, 0, "00"))
        return s if self.invariant(*s) else None


def expected(model, kind, f, g, k):
    o = RegionOracle(model) if k == 0 else Oracle(model, k)
    if kind == "E[]":
        return "T" if o.eg(f) else "F"
    if kind == "A<>":
        return "F" if o.eg(("not", f)) else "T"
    return "F" if o.leadsto_fails(f, g) else "T"


def query_text(kind, f, g):
    if kind == "-->":
        return "%s --> %s" % (formula_text(f), formula_text(g))
    return "%s %s" % (kind, formula_text(f))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("--models", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--grid", type=int, default=0, help="0: regions, else the grid step 1/K")
    ap.add_argument("--queries", type=int, default=6)
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--large", action="store_true", help="four to six locations, more edges")
    ap.add_argument("--max-disjuncts", type=int, default=1000000)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    server = Server(args.server)
    server.set_options([("trace", 0)])
    compared = 0
    timeouts = 0
    undecided = 0
    disagreements = []
    for n in range(args.models):
        model = Model(rng, args.large)
        document = model.xml()
        server.load(document)
        for _ in range(args.queries):
            kind = rng.choice(("E[]", "E[]", "A<>", "-->"))
            f = random_formula(rng, model)
            g = random_formula(rng, model) if kind == "-->" else None
            text = query_text(kind, f, g)
            checked = f if kind == "E[]" else ("not", f if kind == "A<>" else g)
            if dnf_size(checked) > args.max_disjuncts:
                continue
            if args.verbose:
                print("model %d: %s" % (n, text), file=sys.stderr)
                sys.stderr.flush()
            verdict = server.check(text)
            if verdict == "timeout":
                print("TIMEOUT model %d: %s" % (n, text))
                print(document)
                sys.stdout.flush()
                timeouts += 1
                server = Server(args.server)
                server.set_options([("trace", 0)])
                server.load(document)
                continue
            want = expected(model, kind, f, g, args.grid)
            compared += 1
            if verdict == want:
                continue
            if verdict == "M":
                undecided += 1
                continue
            # A missing grid witness may be the grid's; try finer ones.
            finer = [expected(model, kind, f, g, k) for k in ((2 * args.grid, 4 * args.grid) if args.grid else (4, 8))]
            if args.grid and finer[-1] == verdict:
                continue
            disagreements.append((n, document, text, verdict, want, finer))
            print("DISAGREE model %d: %s server %s oracle %s (finer %s)" % (n, text, verdict, want, finer))
            print(document)
            sys.stdout.flush()
    server.close()
    print("%d models, %d queries, %d disagreements, %d timeouts, %d undecided" %
          (args.models, compared, len(disagreements), timeouts, undecided))
    return 1 if disagreements or timeouts else 0


if __name__ == "__main__":
    sys.exit(main())
