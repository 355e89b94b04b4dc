#!/usr/bin/env python3
"""Liveness verdicts of the real server binary against an explicit search over regions.

Queries: E[] f, A<> f and p --> q on random tiny models, each asked under every trace
option (0..3), both search orders and the representations 0 and 1 (hashing, constraint
reduced). Both are exact, so the server must answer T or F, and the oracle's answer: an "M"
fails the test as much as a wrong verdict does. The one exception is a model with clock
differences and a reset to a value other than 0, which the server treats as approximate: a
witness it finds there is answered "M".

The oracle. E[] f holds when some run stays in f for ever: a reachable cycle of states
inside f (delays that shrink for ever included), or a reachable state that is deadlocked (no
transition now or after any delay) while f holds at every point delay reaches. The search
is over regions: per clock its integer part up to the clock's largest constant (beyond it the
clock only counts as large), the order of the fractional parts of the clocks not yet large,
and, per pair of clocks compared by a difference somewhere, the integer part of the
difference (and whether it is an integer) up to that pair's largest constant. Every atom, the
deadlock atom included, is constant on a region, and a delay from a region passes only
through it and its successor, so "stays in f" is checked at every point of every delay, not
at sample points. Committed locations stop time and let only processes in committed
locations move; urgent ones stop time. A clock that nothing reads becomes large at once and
costs nothing; one read only in a difference is bounded by that pair's constants.

Families of random models (--family, several comma separated, taken in turn):
  classic   one or two processes, clocks x and y, every location of the first process
            bounding both clocks, random guards with differences, resets to 0, now and then
            a third clock z that a step resets and at most a difference reads, urgent and
            committed locations; formulas of several disjuncts with gaps along delay lines
            and deadlock atoms.
  ladder    the shape I0 -> I1 -> A -> B -> C -> A with exits to X: a guard on y before a
            reset of x sets the delay line y - x = d, and the formula's disjuncts in A and B
            bound x and y with offsets so that they touch on that line (x < a against
            y >= a + d, x <= a against y > a + d), overlap or leave a gap one unit off it;
            urgent or committed locations between them; z reset on the way and read only
            on the lower side of a difference, or not at all.
  sessions  mutations (constants moved by one, bounds made strict or not, locations made
            urgent or committed, resets dropped or added, a clock z added) of the models and
            formulas of the suite's own liveness sessions (sessions/liveness_*.in,
            livedead_*.in, livetests_*.in) and of the fixed cases below.
Before the random models the fixed cases run (--no-fixed leaves them out): the three models
of touching disjuncts, unread clocks and an urgent location before a gap, a gap met with one
clock atom after the reset of an unread clock, resets to 1 beside a difference, a model of the
ways a run may end (time passing for ever, a deadlock with time stopped, urgent and committed
locations) and one of differences after a reset, with verdicts worked out by hand: they
check the oracle first, then the server.

Usage:
  liveness_oracle.py SERVER [--models N] [--seed S] [--family F[,F..]] [--queries Q]
                            [--options all|default] [--shrink] [--markdown FILE] [--verbose]
--options default asks under the server's initial options only. --shrink reduces each
disagreement greedily (clocks nothing reads, edges, atoms, disjuncts, locations) while the
server keeps giving the same wrong verdict under the first option set that failed, and prints
the smaller model too; --markdown FILE appends each one (shrunk when asked), with the model, the
query and the verdicts under every option set, to FILE. A long run by hand, for instance:
  liveness_oracle.py build/release/server/ostrel-server --family ladder,sessions,classic \\
      --models 3000 --seed 7 --shrink
The exit status is 1 when the oracle contradicts a fixed case, or any verdict differs or is
"M", or the server times out.
"""

import argparse
import glob
import os
import random
import re
import sys
import xml.etree.ElementTree as ET
from functools import lru_cache

from protocol_client import Client, ServerError, Watchdog

sys.setrecursionlimit(100000)

OPS = ("<", "<=", ">", ">=", "==")
SESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sessions")


class Server(Client, Watchdog):
    """The client with a watchdog: a query that takes longer than its timeout kills the
    server."""

    def __init__(self, path):
        Client.__init__(self, path)
        self.start_watchdog(0.2)

    def check(self, query, timeout=20):
        try:
            return self.armed(timeout, self._check, query)
        except ServerError:
            return "timeout"

    def _check(self, query):
        verdict = self.verdict(query)
        if verdict.startswith("error: "):
            return verdict
        line = self.line()
        if line != ".":
            self.skip_trace(int(line) + int(self.line()))
        return verdict

    def skip_trace(self, steps):
        for _ in range(steps):
            while self.line() != ".":  # locations
                pass
            while self.line() != ".":  # constraints, four lines each
                for _ in range(3):
                    self.line()
            while self.line() != ".":  # variables
                pass
            while self.line() != ".":  # transitions
                pass
        self.expect(".")


def cmp(a, op, b):
    return {"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b, "==": a == b}[op]


# Atoms: ("loc", p, l), ("clk", i, j, op, c) meaning x_i - x_j op c (j = -1: x_i op c),
# ("dead",), ("ndead",); formulas: ("or", [..]), ("and", [..]), ("not", f), ("true",).

class Model:
    """Processes with locations (invariant atoms, urgent, committed) and edges (process,
    source, target, guard atoms, resets as (clock, value) pairs) over global clocks."""

    def __init__(self, clocks=("x", "y")):
        self.clocks = list(clocks)
        self.procs = []      # process names
        self.locs = []       # per process: location names
        self.inv = []        # per process and location: clock atoms
        self.urgent = []
        self.committed = []
        self.edges = []

    def add_process(self, name, locations):
        self.procs.append(name)
        self.locs.append([])
        self.inv.append([])
        self.urgent.append([])
        self.committed.append([])
        for loc in locations:
            self.add_location(len(self.procs) - 1, *loc)
        return len(self.procs) - 1

    def add_location(self, p, name, inv=(), urgent=False, committed=False):
        self.locs[p].append(name)
        self.inv[p].append(list(inv))
        self.urgent[p].append(urgent)
        self.committed[p].append(committed and not urgent)
        return len(self.locs[p]) - 1

    def copy(self):
        m = Model(self.clocks)
        m.procs = list(self.procs)
        m.locs = [list(ls) for ls in self.locs]
        m.inv = [[list(a) for a in ls] for ls in self.inv]
        m.urgent = [list(u) for u in self.urgent]
        m.committed = [list(c) for c in self.committed]
        m.edges = [(p, s, t, list(g), tuple(r)) for (p, s, t, g, r) in self.edges]
        return m

    def clock_text(self, atom):
        _, i, j, op, c = atom
        left = self.clocks[i] if j < 0 else "%s - %s" % (self.clocks[i], self.clocks[j])
        return "%s %s %d" % (left, op, c)

    def formula_text(self, f):
        kind = f[0]
        if kind == "loc":
            return "%s.%s" % (self.procs[f[1]], self.locs[f[1]][f[2]])
        if kind == "clk":
            return self.clock_text(f)
        if kind == "dead":
            return "deadlock"
        if kind == "ndead":
            return "not deadlock"
        if kind == "true":
            return "true"
        if kind == "not":
            return "not (%s)" % self.formula_text(f[1])
        parts = [self.formula_text(g) for g in f[1]]
        if not parts:
            return "true" if kind == "and" else "false"
        return "(" + (" %s " % kind).join(parts) + ")"

    def conj(self, atoms):
        return " &amp;&amp; ".join(esc(self.clock_text(a)) for a in atoms)

    def xml(self):
        out = ['<?xml version="1.0" encoding="utf-8"?>', "<nta>",
               "  <declaration>clock %s;</declaration>" % ", ".join(self.clocks)]
        for p, name in enumerate(self.procs):
            out.append("  <template>")
            out.append("    <name>%s</name>" % name)
            for l, lname in enumerate(self.locs[p]):
                label = ""
                if self.inv[p][l]:
                    label = '<label kind="invariant">%s</label>' % self.conj(self.inv[p][l])
                if self.urgent[p][l]:
                    label += "<urgent/>"
                if self.committed[p][l]:
                    label += "<committed/>"
                out.append('    <location id="p%dl%d"><name>%s</name>%s</location>' % (p, l, lname, label))
            out.append('    <init ref="p%dl0"/>' % p)
            for (q, s, t, guard, resets) in self.edges:
                if q != p:
                    continue
                labels = ""
                if guard:
                    labels += '<label kind="guard">%s</label>' % self.conj(guard)
                if resets:
                    labels += '<label kind="assignment">%s</label>' % ", ".join(
                        "%s := %d" % (self.clocks[i], v) for i, v in resets)
                out.append('    <transition><source ref="p%dl%d"/><target ref="p%dl%d"/>%s</transition>'
                           % (p, s, p, t, labels))
            out.append("  </template>")
        out.append("  <system>system %s;</system>" % ", ".join(self.procs))
        out.append("</nta>")
        return "\n".join(out) + "\n"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


# ---------------------------------------------------------------------------------------
# Parsing labels and formulas (for the suite's sessions and the fixed cases).

TOKEN = re.compile(r"\s*(<=|>=|==|:=|&&|\|\||[-+()<>,!]|[A-Za-z_][A-Za-z_0-9]*(?:\.[A-Za-z_][A-Za-z_0-9]*)?|\d+)")


def tokens(text):
    out, pos = [], 0
    text = text.strip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise ValueError("cannot read %r" % text[pos:])
        out.append(m.group(1))
        pos = m.end()
    return out


class Parser:
    """Formulas over location atoms, clock atoms (x op c, x - y op c), deadlock, not, and, or
    and parentheses; names resolve through the model (P.x also names the clock x)."""

    def __init__(self, model, text):
        self.m = model
        self.t = tokens(text)
        self.i = 0

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def take(self, want=None):
        tok = self.peek()
        if tok is None or (want is not None and tok != want):
            raise ValueError("expected %r at %r" % (want, tok))
        self.i += 1
        return tok

    def parse(self):
        f = self.disj()
        if self.peek() is not None:
            raise ValueError("trailing %r" % self.peek())
        return f

    def disj(self):
        parts = [self.conj()]
        while self.peek() in ("or", "||"):
            self.take()
            parts.append(self.conj())
        return parts[0] if len(parts) == 1 else ("or", parts)

    def conj(self):
        parts = [self.unary()]
        while self.peek() in ("and", "&&"):
            self.take()
            parts.append(self.unary())
        return parts[0] if len(parts) == 1 else ("and", parts)

    def unary(self):
        tok = self.peek()
        if tok in ("not", "!"):
            self.take()
            f = self.unary()
            if f == ("dead",):
                return ("ndead",)
            return ("not", f)
        if tok == "(":
            self.take()
            f = self.disj()
            self.take(")")
            return f
        if tok == "deadlock":
            self.take()
            return ("dead",)
        if tok == "true":
            self.take()
            return ("true",)
        return self.atom()

    def clock(self, name):
        name = getattr(self.m, "aliases", {}).get(name, name)
        base = name.split(".")[-1]
        if name in self.m.clocks:
            return self.m.clocks.index(name)
        if base in self.m.clocks:
            return self.m.clocks.index(base)
        return None

    def number(self):
        sign = 1
        if self.peek() == "-":
            self.take()
            sign = -1
        return sign * int(self.take())

    def atom(self):
        name = self.take()
        i = self.clock(name)
        if i is None:
            proc, loc = name.split(".")
            p = self.m.procs.index(proc)
            return ("loc", p, self.m.locs[p].index(loc))
        j = -1
        if self.peek() == "-":
            self.take()
            j = self.clock(self.take())
        op = self.take()
        if op not in OPS:
            raise ValueError("not a comparison: %r" % op)
        return ("clk", i, j, op, self.number())


def parse_conjunction(model, text):
    f = Parser(model, text).parse() if text and text.strip() else ("and", [])
    atoms = f[1] if f[0] == "and" else [f]
    if any(a[0] != "clk" for a in atoms):
        raise ValueError("not a clock conjunction: %r" % text)
    return list(atoms)


def parse_resets(model, text):
    resets = []
    for part in (text or "").split(","):
        if part.strip():
            name, value = part.split(":=")
            i = Parser(model, "").clock(name.strip())
            if i is None:
                raise ValueError("not a clock reset: %r" % part)
            resets.append((i, int(value)))
    return tuple(resets)


def build(clocks, processes):
    """A model from text: processes as (name, [(location, invariant, flags)], [(source,
    target, guard, assignment)]); flags holds "u" for urgent, "c" for committed."""
    m = Model(clocks)
    for name, locations, edges in processes:
        p = m.add_process(name, [])
        for lname, inv, flags in locations:
            m.add_location(p, lname, parse_conjunction(m, inv), "u" in flags, "c" in flags)
        for s, t, guard, assign in edges:
            m.edges.append((p, m.locs[p].index(s), m.locs[p].index(t),
                            parse_conjunction(m, guard), parse_resets(m, assign)))
    return m


def parse_query(model, text):
    text = text.strip()
    if text.startswith("E[]"):
        return ("E[]", Parser(model, text[3:]).parse(), None)
    if text.startswith("A<>"):
        return ("A<>", Parser(model, text[3:]).parse(), None)
    if "-->" in text:
        p, q = text.split("-->")
        return ("-->", Parser(model, p).parse(), Parser(model, q).parse())
    return None


def read_session(path):
    """The models of a session file that use only clocks (global or local, renamed to
    global ones) and parameterless templates, with their liveness queries."""
    with open(path) as f:
        text = f.read()
    out = []
    for chunk in text.split("newXMLSystem2\n")[1:]:
        document, _, rest = chunk.partition("\n.\n")
        try:
            model = model_from_xml(document)
        except (ValueError, ET.ParseError, KeyError, AttributeError):
            continue
        queries = []
        for block in rest.split("newXMLSystem2\n")[0].split("modelCheck\n")[1:]:
            try:
                q = parse_query(model, block.partition("\n.\n")[0])
            except (ValueError, IndexError):
                q = None
            if q:
                queries.append(q)
        if queries:
            out.append((model, queries))
    return out


def model_from_xml(document):
    root = ET.fromstring(document.encode())
    decl = (root.findtext("declaration") or "").strip()
    clocks, local = [], {}
    if decl:
        m = re.fullmatch(r"clock\s+([\w\s,]+);", decl)
        if not m:
            raise ValueError("declarations other than clocks")
        clocks = [c.strip() for c in m.group(1).split(",")]
    templates = {}
    for t in root.findall("template"):
        if t.find("parameter") is not None and (t.findtext("parameter") or "").strip():
            raise ValueError("parameters")
        tdecl = (t.findtext("declaration") or "").strip()
        names = []
        if tdecl:
            m = re.fullmatch(r"clock\s+([\w\s,]+);", tdecl)
            if not m:
                raise ValueError("declarations other than clocks")
            names = [c.strip() for c in m.group(1).split(",")]
        templates[t.findtext("name").strip()] = (t, names)
    instances = {}
    for part in (root.findtext("instantiation") or "").split(";"):
        if part.strip():
            m = re.fullmatch(r"\s*(\w+)\s*=\s*(\w+)\s*\(\s*\)\s*", part)
            if not m:
                raise ValueError("instantiation")
            instances[m.group(1)] = m.group(2)
    system = re.fullmatch(r"\s*system\s+([\w\s,]+);\s*", root.findtext("system") or "")
    if not system:
        raise ValueError("system line")
    procs = [n.strip() for n in system.group(1).split(",")]
    processes = []
    for proc in procs:
        t, names = templates[instances.get(proc, proc)]
        for n in names:
            local[(proc, n)] = "%s_%s" % (proc, n)
            clocks.append(local[(proc, n)])
        ids = {}
        locations = []
        for loc in t.findall("location"):
            lname = (loc.findtext("name") or "_" + loc.get("id")).strip()
            ids[loc.get("id")] = lname
            inv = " && ".join((lab.text or "") for lab in loc.findall("label") if lab.get("kind") == "invariant")
            flags = ("u" if loc.find("urgent") is not None else "") + ("c" if loc.find("committed") is not None else "")
            locations.append((lname, rename(inv, proc, names), flags))
        init = ids[t.find("init").get("ref")]
        locations.sort(key=lambda l: l[0] != init)
        edges = []
        for e in t.findall("transition"):
            labels = {lab.get("kind"): lab.text or "" for lab in e.findall("label")}
            if set(labels) - {"guard", "assignment"}:
                raise ValueError("synchronisation")
            edges.append((ids[e.find("source").get("ref")], ids[e.find("target").get("ref")],
                          rename(labels.get("guard", ""), proc, names),
                          rename(labels.get("assignment", ""), proc, names)))
        processes.append((proc, locations, edges))
    model = build(clocks, processes)
    model.aliases = {"%s.%s" % k: v for k, v in local.items()}
    return model


def rename(text, proc, names):
    for n in names:
        text = re.sub(r"\b%s\b" % n, "%s_%s" % (proc, n), text)
    return text


# ---------------------------------------------------------------------------------------
# The search over regions.

def clock_atoms(f):
    if f is None:
        return []
    if f[0] == "clk":
        return [f]
    if f[0] == "not":
        return clock_atoms(f[1])
    if f[0] in ("and", "or"):
        return [a for g in f[1] for a in clock_atoms(g)]
    return []


class RegionOracle:
    """A region is (integer parts, fraction ranks, differences): per clock its integer part,
    caps[c] + 1 when the clock is beyond its largest constant; its rank, 0 for a zero
    fraction (and for a large clock), else the place of its fraction among the positive
    ones; per tracked pair (i, j) the class 2 floor(x_i - x_j) + (fraction > 0), clipped
    to +-(2 bound + 1). Values are compared in half units: an integer part n with a positive
    fraction stands for n + 1/2, which compares with every integer constant as the whole
    open interval does."""

    def __init__(self, model, formulas):
        self.m = model
        n = len(model.clocks)
        atoms = [a for ls in model.inv for inv in ls for a in inv]
        atoms += [a for e in model.edges for a in e[3]]
        for f in formulas:
            atoms += clock_atoms(f)
        caps = [0] * n
        bounds = {}
        for (_, i, j, op, c) in atoms:
            if j < 0:
                caps[i] = max(caps[i], abs(c))
            else:
                key = (min(i, j), max(i, j))
                bounds[key] = max(bounds.get(key, 0), abs(c))
        maxreset = [0] * n
        for e in model.edges:
            for i, v in e[4]:
                maxreset[i] = max(maxreset[i], v)
                caps[i] = max(caps[i], v)
        # A reset beside a large clock must leave the difference beyond the pair's bound.
        for (i, j), b in bounds.items():
            caps[i] = max(caps[i], b + maxreset[j])
            caps[j] = max(caps[j], b + maxreset[i])
        self.n = n
        self.caps = caps
        self.pairs = sorted(bounds)
        self.pairbound = [bounds[k] for k in self.pairs]
        self.pairindex = {k: x for x, k in enumerate(self.pairs)}
        self.init = tuple([0] * len(model.procs))
        self.deadlocked = lru_cache(maxsize=None)(self._deadlocked)
        self.later = lru_cache(maxsize=None)(self._later)

    # Regions.

    def large(self, r, i):
        return r[0][i] > self.caps[i]

    def value2(self, r, i):
        if r[0][i] > self.caps[i]:
            return 2 * self.caps[i] + 1
        return 2 * r[0][i] + (1 if r[1][i] else 0)

    def derived(self, ints, ranks, i, j, bound):
        k = 2 * (ints[i] - ints[j] - (1 if ranks[i] < ranks[j] else 0)) + (1 if ranks[i] != ranks[j] else 0)
        return max(-2 * bound - 1, min(2 * bound + 1, k))

    @staticmethod
    def normal(ranks):
        positive = sorted(set(x for x in ranks if x > 0))
        place = {x: k + 1 for k, x in enumerate(positive)}
        return tuple(place.get(x, 0) for x in ranks)

    def _later(self, r):
        """The region that a delay from r enters next (r itself once every clock is large)."""
        ints, ranks, diffs = list(r[0]), list(r[1]), r[2]
        bounded = [i for i in range(self.n) if ints[i] <= self.caps[i]]
        if not bounded:
            return r
        if any(ranks[i] == 0 for i in bounded):
            for i in bounded:
                if ranks[i] == 0:
                    if ints[i] == self.caps[i]:
                        ints[i] = self.caps[i] + 1
                    else:
                        ranks[i] = 1
                else:
                    ranks[i] += 1
        else:
            top = max(ranks[i] for i in bounded)
            for i in bounded:
                if ranks[i] == top:
                    ints[i] += 1
                    ranks[i] = 0
        for i in range(self.n):
            if ints[i] > self.caps[i]:
                ranks[i] = 0
        return (tuple(ints), self.normal(ranks), diffs)

    def reset(self, r, resets):
        if not resets:
            return r
        ints, ranks, diffs = list(r[0]), list(r[1]), list(r[2])
        touched = set()
        for i, v in resets:
            ints[i] = v if v <= self.caps[i] else self.caps[i] + 1
            ranks[i] = 0
            touched.add(i)
        ranks = self.normal(ranks)
        for x, (i, j) in enumerate(self.pairs):
            if i not in touched and j not in touched:
                continue
            b = self.pairbound[x]
            if ints[i] > self.caps[i]:
                diffs[x] = 2 * b + 1
            elif ints[j] > self.caps[j]:
                diffs[x] = -2 * b - 1
            else:
                diffs[x] = self.derived(ints, ranks, i, j, b)
        return (tuple(ints), ranks, tuple(diffs))

    def atom(self, a, r):
        _, i, j, op, c = a
        if j < 0:
            return cmp(self.value2(r, i), op, 2 * c)
        x = self.pairindex[(min(i, j), max(i, j))]
        k = r[2][x] if i < j else -r[2][x]
        return cmp(k, op, 2 * c)

    # The model's semantics on regions.

    def may_delay(self, locs):
        return not any(self.m.urgent[p][l] or self.m.committed[p][l] for p, l in enumerate(locs))

    def invariant(self, locs, r):
        return all(self.atom(a, r) for p, l in enumerate(locs) for a in self.m.inv[p][l])

    def moves(self, locs, r):
        committed = any(self.m.committed[p][l] for p, l in enumerate(locs))
        out = []
        for (p, s, t, guard, resets) in self.m.edges:
            if locs[p] != s or (committed and not self.m.committed[p][s]):
                continue
            if not all(self.atom(a, r) for a in guard):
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
            n = self.later(r)
            if n == r:
                break
            r = n
        return True

    def holds(self, f, locs, r):
        kind = f[0]
        if kind == "loc":
            return locs[f[1]] == f[2]
        if kind == "clk":
            return self.atom(f, r)
        if kind == "dead":
            return self.deadlocked(locs, r)
        if kind == "ndead":
            return not self.deadlocked(locs, r)
        if kind == "true":
            return True
        if kind == "not":
            return not self.holds(f[1], locs, r)
        if kind == "and":
            return all(self.holds(g, locs, r) for g in f[1])
        return any(self.holds(g, locs, r) for g in f[1])

    def successors(self, f, state):
        locs, r = state
        out = []
        if self.may_delay(locs):
            n = self.later(r)
            if self.invariant(locs, n) and self.holds(f, locs, n):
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
            n = self.later(r)
            if n == r:
                break
            r = n
        return True

    def graph(self, f, starts):
        """The states reachable inside f from the starts (each in f and its invariant)."""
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
        """The states of the graph from which some run keeps f for ever."""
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
        zero = tuple([0] * self.n)
        s = (self.init, (zero, zero, tuple([0] * len(self.pairs))))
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


def expected(model, kind, f, g):
    o = RegionOracle(model, [f, g])
    if kind == "E[]":
        return "T" if o.eg(f) else "F"
    if kind == "A<>":
        return "F" if o.eg(("not", f)) else "T"
    return "F" if o.leadsto_fails(f, g) else "T"


def approximate(model, f, g):
    """Whether the server treats the model as approximate: a difference of clocks (in the
    model or the query) together with some reset to a value other than 0 anywhere. There
    the normalised zone graph may hold valuations no run reaches, so a witness it finds is
    answered "M"; a search that finds none is still exact."""
    atoms = [a for ls in model.inv for inv in ls for a in inv] + [a for e in model.edges for a in e[3]]
    atoms += clock_atoms(f) + clock_atoms(g)
    differences = any(a[2] >= 0 for a in atoms)
    return differences and any(v != 0 for e in model.edges for _, v in e[4])


def acceptable(model, kind, f, g, want, got):
    """The oracle's verdict, or "M" for a witness found under the approximation."""
    if got == want:
        return True
    found = "T" if kind == "E[]" else "F"
    return got == "M" and want == found and approximate(model, f, g)


def query_text(model, kind, f, g):
    if kind == "-->":
        return "%s --> %s" % (model.formula_text(f), model.formula_text(g))
    return "%s %s" % (kind, model.formula_text(f))


# ---------------------------------------------------------------------------------------
# Fixed cases: (name, model, [(query, verdict worked out by hand)]).

def issue_cases():
    inv = "x <= 4 && y <= 4"
    touching = build(("x", "y"), [("P", [("I1", "x <= 4", ""), ("B", "y <= 4", ""), ("C", "", ""), ("X", "", "")],
                                   [("I1", "B", "", "x := 0"), ("B", "C", "x >= 2", ""), ("B", "X", "", "")])])
    f1 = "(P.I1 or P.C or (P.B and x < 1) or (P.B and y >= 3))"
    f1o = "(P.I1 or P.C or (P.B and x <= 1) or (P.B and y >= 3))"

    def gap(clocks, reset_z, guard_bc, a_flags):
        edges = [("I0", "I1", "y >= 1 && y <= 3", "x := 0"), ("I1", "A", "", ""),
                 ("A", "B", "", "z := 0" if reset_z else ""), ("B", "C", guard_bc, "x := 0, y := 0"),
                 ("C", "A", "y >= 1 && y <= 3", "x := 0")]
        edges += [(l, "X", "", "") for l in ("I0", "I1", "A", "B", "C")]
        return build(clocks, [("P", [("I0", inv, ""), ("I1", inv, ""), ("A", inv, a_flags), ("B", inv, ""),
                                     ("C", inv, ""), ("X", "", "")], edges)])
    f2 = "(P.I0 or P.I1 or P.C or P.A or (P.B and x <= 1) or (P.B and y >= 3))"
    f2b = "(P.I0 or P.I1 or P.C or (P.A and x <= 1) or (P.A and y >= 3) or (P.B and x <= 1) or (P.B and y >= 3))"
    urgent_gap = build(("x", "y"), [("P", [("I0", "x <= 4", ""), ("I1", "x <= 4", ""), ("A", "", "u"),
                                           ("B", "x <= 4", ""), ("C", "x <= 3", ""), ("X", "", "")],
                                     [("I0", "I1", "", ""), ("I1", "A", "", ""), ("A", "B", "", ""),
                                      ("B", "C", "", "x := 0, y := 0"), ("C", "A", "y <= 2", ""), ("C", "X", "", "")])])
    f3 = "(P.I0 or P.I1 or P.C or P.A or (P.B and y >= 3))"
    ends = build(("x",), [
        ("P", [("A", "x <= 2", ""), ("B", "", ""), ("C", "x <= 3", ""), ("U", "", "u"), ("K", "", "c"), ("X", "", "")],
         [("A", l, "x >= 1", "") for l in ("B", "C", "U", "K")] + [("B", "X", "x > 10", ""), ("U", "X", "", "")]),
        ("Q", [("Q0", "", ""), ("Q1", "", "")], [("Q0", "Q1", "", "")])])
    lines = build(("x", "y"), [
        ("P", [("A", "y <= 3", ""), ("B", "y <= 5", ""), ("C", "", ""), ("D", "", "")],
         [("A", "B", "y >= 1", "x := 0"), ("B", "C", "x - y >= -1", ""), ("B", "D", "y - x <= 2", "")])])
    one_atom = build(("x", "y", "z"), [
        ("P", [("I0", "y <= 4", ""), ("I1", "y <= 4", ""), ("A", "", "u"), ("B", "y <= 4", ""), ("C", "x <= 3", ""),
               ("X", "", "")],
         [("I0", "I1", "", ""), ("I1", "A", "", ""), ("A", "B", "", "z := 0"), ("B", "C", "", "y := 0"),
          ("C", "A", "", "x := 0"), ("B", "X", "", "")])])
    f6 = "(P.I0 or P.I1 or P.A or P.C or (P.B and y >= 2))"
    reset_to_one = build(("x", "y"), [
        ("P", [("I", "", ""), ("A", "y <= 2", ""), ("B", "", "")],
         [("I", "A", "x - y <= 3", "x := 0"), ("B", "A", "", "x := 1")])])
    zeno = build(("x", "w", "z"), [
        ("P", [("I", "", ""), ("A", "", "")], [("I", "A", "", ""), ("A", "A", "x - z <= 2", "w := 1")])])
    beside_large = build(("x", "y"), [("P", [("A", "", ""), ("B", "", ""), ("C", "", "")],
                                           [("A", "B", "", "y := 0"), ("A", "C", "", "x := 0")])])
    return [
        # One clock is reset when the other may be beyond every constant: the difference is
        # then the other clock, above 3 when A waited long enough; B and C have no edges, so
        # such a state stays there for ever.
        ("a reset beside a clock beyond its constants", beside_large,
         [("P.B --> x - y <= 3", "F"), ("P.C --> y - x <= 3", "F"), ("P.B --> y - x >= -3", "F"),
          ("P.C --> x - y >= -3", "F"), ("P.C --> x - y <= 0", "T")]),
        # B keeps the formula only with y >= 2; the first entry has x = y = t <= 3 (C's
        # invariant after B -> C, which resets y only), C is left by x = 3, so the next
        # entry through the urgent A has y <= 3 - t <= 1. No deadlock, no divergence.
        ("one clock atom and a clock that nothing reads", one_atom,
         [("E[] " + f6, "F"), ("A<> not " + f6, "T"), ("P.I0 --> not " + f6, "T")]),
        # Wait exactly 1 in I, then A (x := 0) stops time at y = 2 with x = 1 and no edge.
        # The edge from B, which nothing reaches, resets x to 1; then the loop on A that is
        # always enabled keeps x <= 1 for ever in zero time.
        ("a reset to 1 beside a difference", reset_to_one,
         [("E[] x <= 1", "T"), ("A<> x > 1", "F"), ("P.I --> x > 1", "F")]),
        ("a loop with a reset to 1 beside a difference", zeno, [("E[] x <= 1", "T"), ("A<> x > 1", "F")]),
        # B is entered on a line y - x = d in [1, 3]; B -> C needs d = 1, B -> D needs d <= 2,
        # so B is deadlocked (with time stopped at y = 5) exactly for d > 2.
        ("differences after a reset", lines,
         [("E[] (P.A or (P.B and y - x > 2))", "T"), ("E[] (P.A or (P.B and y - x <= 2))", "F"),
          ("E[] (P.A or (P.B and y - x > 2 and y - x < 3))", "T"),
          ("E[] (P.A or (P.B and x - y >= -1) or P.C)", "T"), ("E[] (P.A or (P.B and x - y > -1) or P.C)", "F"),
          ("P.B --> y - x <= 2", "F"), ("P.B --> (P.C or P.D or y - x > 2)", "T")]),
        # How a run may stay in a formula for ever besides a cycle of steps: in B time passes
        # for ever (the exit opens at x > 10, so B is never deadlocked); C stops time at
        # x = 3 with no step left, so the formula must hold up to x = 3 itself; U is
        # urgent, so the exit must be taken; K is committed, so Q may not move and the state
        # with Q in Q0 is deadlocked.
        ("ends of runs", ends,
         [("E[] (P.A or P.B)", "T"), ("E[] (P.A or P.C)", "T"), ("E[] (P.A or (P.C and x < 3))", "F"),
          ("E[] (P.A or (P.C and x <= 3))", "T"), ("E[] (P.A or P.U)", "F"),
          ("E[] (P.A or (P.K and Q.Q0))", "T"), ("P.A --> (P.X or Q.Q1)", "F")]),
        # Wait 2 in I1, enter B at x = 0, y = 2: x < 1 holds up to x = 1, where y = 3 takes
        # over; B -> C at x = 2, y = 4, and C lets time pass inside the formula.
        ("disjuncts touching on a delay line", touching,
         [("E[] " + f1, "T"), ("A<> not " + f1, "F"), ("E[] " + f1o, "T")]),
        # After C -> A -> B the clocks stand at x = 0, y in [1, 3]; staying in the formula
        # through B needs y >= 2 on entry, and then x > 2 needs y > 4: every run ends in X.
        ("a reset clock that nothing reads", gap(("x", "y", "z"), True, "x > 2", "u"),
         [("E[] " + f2, "F"), ("A<> not " + f2, "T")]),
        ("the same without that clock", gap(("x", "y"), False, "x > 2", "u"),
         [("E[] " + f2, "F"), ("A<> not " + f2, "T")]),
        # A and B leave the gap between x <= 1 and y >= 3 on the lines y - x < 2, and
        # B -> C at x > 2 within y <= 4 needs such a line: only an entry from I1, where time
        # passes inside the formula up to y >= 3, gets to C; from C, A is entered at x = 0
        # below the gap. x - z in B is x on entry, below 3 wherever B -> C can follow.
        ("a clock read only on the lower side of a difference",
         gap(("x", "y", "z"), True, "x > 2 && x - z <= 3", ""),
         [("E[] " + f2b, "F"), ("A<> not " + f2b, "T")]),
        # B is entered from C with y <= 2, where the formula fails at once.
        ("an urgent location before a gap", urgent_gap,
         [("E[] " + f3, "F"), ("A<> not " + f3, "T"), ("P.I1 --> not " + f3, "T")]),
    ]


# ---------------------------------------------------------------------------------------
# Random models and formulas.

def random_clock_atom(rng, nclocks=2):
    if rng.random() < 0.6:
        return ("clk", rng.randrange(2), -1, rng.choice(OPS), rng.randint(0, 4))
    i = rng.randrange(2)
    return ("clk", i, 1 - i, rng.choice(OPS), rng.randint(-2, 3))


def classic_model(rng):
    clocks = ("x", "y", "z") if rng.random() < 0.3 else ("x", "y")
    m = Model(clocks)
    nprocs = rng.choice((1, 1, 2))
    for p in range(nprocs):
        m.add_process("P%d" % p, [])
        for l in range(rng.choice((2, 3)) if p == 0 else 2):
            atoms = []
            for i in range(2):
                if p == 0 or rng.random() < 0.3:
                    atoms.append(("clk", i, -1, rng.choice(("<=", "<=", "<")), rng.randint(1, 4)))
            r = rng.random() if l > 0 else 1
            m.add_location(p, "L%d" % l, atoms, r < 0.12, 0.12 <= r < 0.22)
    for p in range(nprocs):
        for _ in range(rng.randint(2, 4) if p == 0 else rng.randint(1, 2)):
            s = rng.randrange(len(m.locs[p]))
            t = rng.randrange(len(m.locs[p]))
            guard = [random_clock_atom(rng) for _ in range(rng.choice((0, 1, 1, 2)))]
            resets = [(i, 0) for i in range(2) if rng.random() < 0.4]
            if len(clocks) == 3:
                if rng.random() < 0.4:
                    resets.append((2, 0))
                if rng.random() < 0.2:
                    guard.append(("clk", rng.randrange(2), 2, "<=", rng.randint(0, 3)))
            m.edges.append((p, s, t, guard, tuple(resets)))
    return m


def classic_formula(rng, model):
    """A disjunction of conjunctions; disjuncts often pin a location so that the formula
    differs between the discrete states before and after a transition."""
    disjuncts = []
    for _ in range(rng.choice((1, 2, 2, 3, 3))):
        atoms = []
        if rng.random() < 0.6:
            p = rng.randrange(len(model.procs))
            atoms.append(("loc", p, rng.randrange(len(model.locs[p]))))
        r = rng.random()
        if r < 0.35:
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


# The pairs of bounds whose union has, on a delay line through their corner, a touching
# point open at one end and closed at the other, an overlap, or a single missing point.
BOUND_PAIRS = (("<", ">="), ("<=", ">"), ("<=", ">="), ("<", ">"))


def ladder_model(rng):
    """I0 -> I1 -> A -> B -> C -> A with exits to X (the shape of the session of closing
    steps across gaps); the offsets that guards on y put between y and a reset x are kept
    in model.offsets for the formulas."""
    clocks = ("x", "y", "z") if rng.random() < 0.5 else ("x", "y")
    m = Model(clocks)
    full = [("clk", 0, -1, "<=", 4), ("clk", 1, -1, "<=", 4)]
    names = ["I0", "I1", "A", "B", "C", "X"]
    m.add_process("P", [])
    for name in names:
        inv = []
        if name != "X":
            r = rng.random()
            inv = list(full) if r < 0.6 else [full[rng.randrange(2)]] if r < 0.85 else []
            if name == "C" and rng.random() < 0.2:
                inv = [("clk", 0, -1, "<=", 3)]
        flag = rng.random()
        urgent = name in ("I1", "A", "C") and flag < (0.3 if name == "A" else 0.1)
        committed = name in ("I1", "A") and not urgent and flag > (0.85 if name == "A" else 0.93)
        m.add_location(0, name, inv, urgent, committed)
    L = {n: i for i, n in enumerate(names)}
    offsets = set()

    def window(lo_min=0):
        lo = rng.randint(lo_min, 3)
        r = rng.random()
        if r < 0.4:
            offsets.update(range(lo, lo + 3))
            return [("clk", 1, -1, ">=", lo), ("clk", 1, -1, "<=", min(4, lo + 2))]
        if r < 0.6:
            offsets.add(lo)
            return [("clk", 1, -1, "==", lo)]
        if r < 0.8:
            offsets.add(lo)
            return [("clk", 1, -1, ">=", lo)]
        return []

    z = [(2, 0)] if len(clocks) == 3 else []
    # The end C either closes the loop back to A, or (with no invariant) lets time pass for
    # ever; B is entered from A, or straight from I1 with x reset there (the line y - x is
    # then whatever I1 waited).
    terminal = rng.random() < 0.3
    if terminal:
        m.inv[0][L["C"]] = []
    m.edges.append((0, L["I0"], L["I1"], window(), ((0, 0),) + (tuple(z) if rng.random() < 0.2 else ())))
    if rng.random() < 0.3:
        m.edges.append((0, L["I1"], L["B"], [], ((0, 0),) + (tuple(z) if rng.random() < 0.3 else ())))
        offsets.update((1, 2, 3))
    else:
        m.edges.append((0, L["I1"], L["A"], [("clk", 1, -1, ">=", rng.randint(1, 3))] if rng.random() < 0.3 else [], ()))
    m.edges.append((0, L["A"], L["B"], [], tuple(z) if rng.random() < 0.6 else ()))
    guard = [("clk", 0, -1, rng.choice((">", ">=")), rng.randint(1, 3))]
    if z and rng.random() < 0.4:
        guard.append(("clk", 0, 2, "<=", rng.randint(1, 3)))
    resets = rng.choice((((0, 0), (1, 0)), ((0, 0), (1, 0)), ((0, 0),), ((1, 0),), ()))
    m.edges.append((0, L["B"], L["C"], guard, resets))
    if not terminal or rng.random() < 0.3:
        if rng.random() < 0.3:
            # Back to A with y bounded from above and nothing reset: the next round meets
            # B's disjuncts below the line it entered on the first time.
            m.edges.append((0, L["C"], L["A"], [("clk", 1, -1, "<=", rng.randint(1, 3))], ()))
        else:
            m.edges.append((0, L["C"], L["A"], window(), ((0, 0),) if rng.random() < 0.8 else ()))
    if rng.random() < 0.2:
        m.edges.append((0, L["C"], L["B"], [("clk", 1, -1, "<=", rng.randint(1, 3))], ()))
    for name in ("I0", "I1", "A", "B", "C"):
        if rng.random() < 0.8:
            m.edges.append((0, L[name], L["X"], [], ()))
    m.offsets = sorted(offsets) or [0, 1, 2]
    return m


def ladder_formula(rng, model):
    L = {n: i for i, n in enumerate(model.locs[0])}
    disjuncts = []
    # Half the formulas keep every location but B (and maybe A) whole: a run then leaves the
    # formula only across the disjuncts of B (and A).
    whole = rng.random() < 0.5
    for name in ("I0", "I1", "C", "A"):
        if rng.random() < (0.5 if name == "A" else 1 if whole else 0.8):
            disjuncts.append(("loc", 0, L[name]))
    for name in ("A", "B"):
        if name == "B" or ("loc", 0, L["A"]) not in disjuncts and rng.random() < 0.6:
            d = rng.choice(model.offsets) + rng.choice((-1, 0, 0, 1))
            a = rng.randint(0, 2)
            b = max(0, min(4, a + d))
            low, high = rng.choice(BOUND_PAIRS)
            if rng.random() < 0.8:
                i, j = 0, 1   # x low, y high: the corner (a, a + d) on the line y - x = d
            else:
                i, j = 1, 0
                a, b = b, a
            loc = ("loc", 0, L[name])
            disjuncts.append(("and", [loc, ("clk", i, -1, low, a)]))
            disjuncts.append(("and", [loc, ("clk", j, -1, high, b)]))
            if rng.random() < 0.15:
                disjuncts.append(("and", [loc, ("clk", 1, 0, rng.choice(OPS), rng.randint(0, 3))]))
    if rng.random() < 0.1:
        disjuncts.append(("and", [("dead",), ("loc", 0, L["X"])]))
    rng.shuffle(disjuncts)
    return ("or", disjuncts)


def mutate_atom(rng, a, clocks):
    _, i, j, op, c = a
    r = rng.random()
    if r < 0.25:
        c = max(0 if j < 0 else -3, min(5, c + rng.choice((-1, 1))))
    elif r < 0.4:
        op = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": rng.choice(("<=", ">="))}[op]
    return ("clk", i, j, op, c)


def mutate_formula(rng, f, clocks):
    kind = f[0]
    if kind == "clk":
        return mutate_atom(rng, f, clocks)
    if kind == "not":
        return ("not", mutate_formula(rng, f[1], clocks))
    if kind in ("and", "or"):
        parts = [mutate_formula(rng, g, clocks) for g in f[1]]
        if len(parts) > 1 and rng.random() < 0.1:
            parts.pop(rng.randrange(len(parts)))
        return (kind, parts)
    return f


def mutate_model(rng, base):
    m = base.copy()
    for p in range(len(m.procs)):
        for l in range(len(m.locs[p])):
            # Upper bounds stay upper bounds, and the initial valuation stays inside.
            m.inv[p][l] = [a[:4] + (max(1, a[4]),) if a[2] < 0 else a
                           for a in (mutate_atom(rng, a, m.clocks) for a in m.inv[p][l])]
            if l > 0 and rng.random() < 0.15:
                r = rng.random()
                m.urgent[p][l], m.committed[p][l] = r < 0.5, r >= 0.5
            elif rng.random() < 0.1:
                m.urgent[p][l] = m.committed[p][l] = False
    if "z" not in m.clocks and rng.random() < 0.3:
        m.clocks.append("z")
    zi = m.clocks.index("z") if "z" in m.clocks else -1
    edges = []
    for (p, s, t, guard, resets) in m.edges:
        guard = [mutate_atom(rng, a, m.clocks) for a in guard]
        resets = list(resets)
        if rng.random() < 0.15:
            i = rng.randrange(min(2, len(m.clocks)))
            if any(k == i for k, _ in resets):
                resets = [(k, v) for k, v in resets if k != i]
            else:
                resets.append((i, 0))
        if zi >= 0 and rng.random() < 0.2 and not any(k == zi for k, _ in resets):
            resets.append((zi, 0))
        if zi >= 0 and rng.random() < 0.1:
            guard.append(("clk", 0, zi, "<=", rng.randint(1, 3)))
        edges.append((p, s, t, guard, tuple(resets)))
    m.edges = edges
    return m


_BASES = None


def tiny(model, queries):
    """Whether a session's model is small enough for the regions: the sessions that time
    long chains or large constants (thousands of integer parts) are left out."""
    atoms = [a for ls in model.inv for inv in ls for a in inv] + [a for e in model.edges for a in e[3]]
    for _, f, g in queries:
        atoms += clock_atoms(f) + clock_atoms(g)
    constants = [abs(a[4]) for a in atoms] + [abs(v) for e in model.edges for _, v in e[4]]
    return max(constants, default=0) <= 20 and sum(len(ls) for ls in model.locs) <= 30


def session_bases():
    """The models and queries of the suite's liveness sessions and of the fixed cases."""
    global _BASES
    if _BASES is None:
        _BASES = []
        for pattern in ("liveness_*.in", "livedead_*.in", "livetests_*.in"):
            for path in sorted(glob.glob(os.path.join(SESSIONS, pattern))):
                _BASES.extend(b for b in read_session(path) if tiny(*b))
        for _, model, cases in issue_cases():
            _BASES.append((model, [parse_query(model, q) for q, _ in cases]))
    return _BASES


def session_model(rng):
    base, queries = rng.choice(session_bases())
    m = mutate_model(rng, base)
    m.base_queries = queries
    return m


def session_query(rng, model):
    kind, f, g = rng.choice(model.base_queries)
    f = mutate_formula(rng, f, model.clocks)
    g = mutate_formula(rng, g, model.clocks) if g is not None else None
    if rng.random() < 0.2:
        kind, g = rng.choice((("E[]", None), ("A<>", None), ("-->", ("not", f))))
        if kind == "-->":
            f = ("loc", 0, rng.randrange(len(model.locs[0])))
    return kind, f, g


FAMILIES = {
    "classic": (classic_model, classic_formula),
    "ladder": (ladder_model, ladder_formula),
    "sessions": (session_model, None),
}


def random_query(rng, family, model):
    if family == "sessions":
        return session_query(rng, model)
    formula = FAMILIES[family][1]
    kind = rng.choice(("E[]", "E[]", "A<>", "A<>", "-->"))
    f = formula(rng, model)
    if kind == "A<>" and rng.random() < 0.5:
        f = ("not", f)
    g = None
    if kind == "-->":
        g = formula(rng, model)
        if family == "ladder" and rng.random() < 0.5:
            g = ("not", f)
            f = ("loc", 0, rng.randrange(3))
    return kind, f, g


# ---------------------------------------------------------------------------------------
# Asking the server.

OPTION_SETS = [[("representation", rep), ("order", order), ("trace", trace)]
               for rep in (0, 1) for order in (0, 1) for trace in (0, 1, 2, 3)]


class Runner:
    def __init__(self, path, option_sets):
        self.path = path
        self.option_sets = option_sets
        self.server = None
        self.timeouts = 0

    def restart(self):
        if self.server is not None:
            try:
                self.server.proc.kill()
                self.server.proc.wait()
            except OSError:
                pass
        self.server = Server(self.path)

    def verdicts(self, model, queries):
        """{(query index, option set index): verdict} for every query under every option set."""
        document = model.xml()
        if self.server is None:
            self.restart()
        out = {}
        for k, options in enumerate(self.option_sets):
            self.server.set_options(options)
            if k == 0:
                self.server.load(document)
            for n, text in enumerate(queries):
                verdict = self.server.check(text)
                if verdict == "timeout":
                    self.timeouts += 1
                    self.restart()
                    self.server.set_options(options)
                    self.server.load(document)
                out[(n, k)] = verdict
        return out

    def close(self):
        if self.server is not None:
            self.server.close()


# ---------------------------------------------------------------------------------------
# Shrinking a disagreement.

def formula_variants(f):
    """Formulas with one part left out."""
    if f is None or f[0] not in ("and", "or", "not"):
        return
    if f[0] == "not":
        for g in formula_variants(f[1]):
            yield ("not", g)
        return
    parts = f[1]
    for k in range(len(parts)):
        if len(parts) > 1:
            rest = parts[:k] + parts[k + 1:]
            yield (f[0], rest) if len(rest) > 1 else rest[0]
        for g in formula_variants(parts[k]):
            yield (f[0], parts[:k] + [g] + parts[k + 1:])


def model_variants(m):
    for k in range(len(m.edges)):
        v = m.copy()
        del v.edges[k]
        yield v
    for k, (p, s, t, guard, resets) in enumerate(m.edges):
        for a in range(len(guard)):
            v = m.copy()
            v.edges[k] = (p, s, t, guard[:a] + guard[a + 1:], resets)
            yield v
        for a in range(len(resets)):
            v = m.copy()
            v.edges[k] = (p, s, t, guard, resets[:a] + resets[a + 1:])
            yield v
    for p in range(len(m.procs)):
        for l in range(len(m.locs[p])):
            for a in range(len(m.inv[p][l])):
                v = m.copy()
                del v.inv[p][l][a]
                yield v
            if m.urgent[p][l] or m.committed[p][l]:
                v = m.copy()
                v.urgent[p][l] = v.committed[p][l] = False
                yield v


def without_clock(m, c, formulas):
    """The model and formulas with clock c left out (it must be unused but for resets)."""
    def atom(a):
        _, i, j, op, k = a
        return ("clk", i - (i > c), j - (j > c) if j >= 0 else -1, op, k)

    def form(f):
        if f is None:
            return None
        if f[0] == "clk":
            return atom(f)
        if f[0] == "not":
            return ("not", form(f[1]))
        if f[0] in ("and", "or"):
            return (f[0], [form(g) for g in f[1]])
        return f
    v = m.copy()
    del v.clocks[c]
    v.inv = [[[atom(a) for a in inv] for inv in ls] for ls in v.inv]
    v.edges = [(p, s, t, [atom(a) for a in gd], tuple((i - (i > c), x) for i, x in r if i != c))
               for (p, s, t, gd, r) in v.edges]
    return v, [form(f) for f in formulas]


def used_clocks(m, formulas):
    atoms = [a for ls in m.inv for inv in ls for a in inv] + [a for e in m.edges for a in e[3]]
    for f in formulas:
        atoms += clock_atoms(f)
    used = set()
    for a in atoms:
        used.add(a[1])
        if a[2] >= 0:
            used.add(a[2])
    return used


def shrink(runner, model, kind, f, g, options, verdict):
    """Greedy: keep any one-part-smaller model or formula on which the server still gives
    the same wrong verdict (or "M") under the options."""
    runner_one = Runner(runner.path, [options])

    def fails(m, f, g):
        try:
            want = expected(m, kind, f, g)
            got = runner_one.verdicts(m, [query_text(m, kind, f, g)])[(0, 0)]
        except (ServerError, ValueError):
            runner_one.restart()
            return False
        return got != want and got == verdict

    changed = True
    while changed:
        changed = False
        for c in range(len(model.clocks) - 1, -1, -1):
            if len(model.clocks) > 1 and c not in used_clocks(model, [f, g]):
                v, (nf, ng) = without_clock(model, c, [f, g])
                if fails(v, nf, ng):
                    model, f, g, changed = v, nf, ng, True
                    break
        if changed:
            continue
        for v in model_variants(model):
            if fails(v, f, g):
                model, changed = v, True
                break
        if changed:
            continue
        for nf in formula_variants(f):
            if fails(model, nf, g):
                f, changed = nf, True
                break
        if changed:
            continue
        for ng in formula_variants(g):
            if fails(model, f, ng):
                g, changed = ng, True
                break
    v, (nf, ng) = drop_unused(model, [f, g])
    if fails(v, nf, ng):
        model, f, g = v, nf, ng
    try:
        runner_one.close()
    except ServerError:
        pass
    return model, f, g


def drop_unused(m, formulas):
    """Leaves out the locations that no edge, formula or initial state names, renumbering
    the rest in the model and the formulas."""
    def locs_of(f, out):
        if f is None:
            return out
        if f[0] == "loc":
            out.add((f[1], f[2]))
        elif f[0] == "not":
            locs_of(f[1], out)
        elif f[0] in ("and", "or"):
            for g in f[1]:
                locs_of(g, out)
        return out

    def renumber(f, p, new):
        if f is None:
            return None
        if f[0] == "loc":
            return ("loc", f[1], new[f[2]]) if f[1] == p else f
        if f[0] == "not":
            return ("not", renumber(f[1], p, new))
        if f[0] in ("and", "or"):
            return (f[0], [renumber(g, p, new) for g in f[1]])
        return f
    named = set()
    for f in formulas:
        locs_of(f, named)
    v = m.copy()
    for p in range(len(v.procs)):
        keep = [l for l in range(len(v.locs[p]))
                if l == 0 or (p, l) in named or any(e[0] == p and l in (e[1], e[2]) for e in v.edges)]
        if len(keep) == len(v.locs[p]):
            continue
        new = {l: k for k, l in enumerate(keep)}
        v.locs[p] = [v.locs[p][l] for l in keep]
        v.inv[p] = [v.inv[p][l] for l in keep]
        v.urgent[p] = [v.urgent[p][l] for l in keep]
        v.committed[p] = [v.committed[p][l] for l in keep]
        v.edges = [(q, new[s], new[t], gd, r) if q == p else (q, s, t, gd, r) for (q, s, t, gd, r) in v.edges]
        formulas = [renumber(f, p, new) for f in formulas]
    return v, formulas


# ---------------------------------------------------------------------------------------

def wrongs_text(wrongs):
    """Wrong verdicts grouped: "F under rep/order/trace 0/0/0 0/0/1, ..."."""
    by = {}
    for options, verdict in wrongs:
        by.setdefault(verdict, []).append("/".join(str(v) for _, v in options) or "default")
    return "; ".join("%s under %s" % (v, " ".join(o)) for v, o in sorted(by.items()))


def markdown(path, model, kind, f, g, runner):
    """Appends a self-contained entry: the model, the query, the oracle's verdict and the
    server's wrong ones under every option set."""
    text = query_text(model, kind, f, g)
    want = expected(model, kind, f, g)
    got = runner.verdicts(model, [text])
    wrongs = [(o, got[(0, k)]) for k, o in enumerate(runner.option_sets)
              if not acceptable(model, kind, f, g, want, got[(0, k)])]
    if not wrongs:
        return
    with open(path, "a") as out:
        out.write("```xml\n%s```\n\n- `%s`\n  oracle %s; server (representation/order/trace): %s\n\n"
                  % (model.xml(), text, want, wrongs_text(wrongs)))


def report(model, kind, f, g, wrongs, want, shrunk=None):
    print("DISAGREE: %s" % query_text(model, kind, f, g))
    print("oracle %s; server (representation/order/trace): %s" % (want, wrongs_text(wrongs)))
    print(model.xml())
    if shrunk is not None:
        m, sf, sg = shrunk
        print("SHRUNK: %s (oracle %s)" % (query_text(m, kind, sf, sg), expected(m, kind, sf, sg)))
        print(m.xml())
    sys.stdout.flush()


def check_model(runner, model, queries, args, fixed=None):
    """Asks every query under every option set; returns the number of verdicts compared and
    of wrong ones."""
    texts = [query_text(model, kind, f, g) for kind, f, g in queries]
    if args.verbose:
        for t in texts:
            print("  " + t, file=sys.stderr)
    got = runner.verdicts(model, texts)
    compared = bad = 0
    for n, (kind, f, g) in enumerate(queries):
        want = expected(model, kind, f, g)
        if fixed is not None and fixed[n] != want:
            print("ORACLE WRONG on a fixed case: %s gives %s, worked out %s" % (texts[n], want, fixed[n]))
            bad += 1
        wrongs = []
        for k, options in enumerate(runner.option_sets):
            compared += 1
            if not acceptable(model, kind, f, g, want, got[(n, k)]):
                wrongs.append((options, got[(n, k)]))
        if wrongs:
            bad += len(wrongs)
            shrunk = None
            if args.shrink:
                shrunk = shrink(runner, model, kind, f, g, wrongs[0][0], wrongs[0][1])
            report(model, kind, f, g, wrongs, want, shrunk)
            if args.markdown:
                m, sf, sg = shrunk if shrunk is not None else (model, f, g)
                markdown(args.markdown, m, kind, sf, sg, runner)
    return compared, bad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("--models", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--family", default="classic,ladder,sessions")
    ap.add_argument("--queries", type=int, default=4)
    ap.add_argument("--options", choices=("all", "default"), default="all")
    ap.add_argument("--no-fixed", action="store_true", help="leave out the fixed cases")
    ap.add_argument("--shrink", action="store_true")
    ap.add_argument("--markdown", help="append each (shrunk) disagreement to this file")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    families = args.family.split(",")
    for fam in families:
        if fam not in FAMILIES:
            ap.error("unknown family %r" % fam)
    rng = random.Random(args.seed)
    runner = Runner(args.server, OPTION_SETS if args.options == "all" else [[]])
    compared = bad = 0
    if not args.no_fixed:
        for name, model, cases in issue_cases():
            queries = [parse_query(model, q) for q, _ in cases]
            c, b = check_model(runner, model, queries, args, [v for _, v in cases])
            compared += c
            bad += b
    for n in range(args.models):
        family = families[n % len(families)]
        model = FAMILIES[family][0](rng)
        queries = [random_query(rng, family, model) for _ in range(args.queries)]
        if args.verbose:
            print("model %d (%s)" % (n, family), file=sys.stderr)
        c, b = check_model(runner, model, queries, args)
        compared += c
        bad += b
    runner.close()
    print("%d models, %d verdicts, %d wrong or undecided, %d timeouts" %
          (args.models, compared, bad, runner.timeouts))
    return 1 if bad or runner.timeouts else 0


if __name__ == "__main__":
    sys.exit(main())
