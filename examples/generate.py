#!/usr/bin/env python3
"""Writes the example models of this folder as XML documents in the old declaration
syntax, each with a query file (one query per block, with its expected verdict).

Usage: examples/generate.py [--out DIR] [--fischer N ...] [--csma N ...] [--trains N ...]
                            [--commit N ...] [--philosophers N ...] [--response]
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


def commit(n, committed=True):
    """A coordinator and n participants. Each participant gets ready within 2 time units
    and counts itself in ready; once all are ready the coordinator broadcasts go, which
    every waiting participant receives at once, and each then records its part of the
    update in done from location apply. The coordinator checks done: fewer than n is the
    bad outcome. When all have finished it broadcasts reset and a new round begins.

    With apply committed, no process outside a committed location may move while any
    participant is in apply, so the coordinator can only look at done after all n
    updates: bad is unreachable, and the system never deadlocks (sent's invariant and
    the reset broadcast always lead back to wait). The variant with apply merely urgent
    stops time just the same, but lets the coordinator interleave right after go, while
    done is still 0: bad is reachable, and there the round never ends (bad has no exit and
    the finished participants wait for a reset that never comes), a deadlock.

    Verdicts common to both: P1 can be in apply after P2 finished (the participants
    still interleave among themselves); P1 is never left waiting when P2 is in apply (a
    broadcast takes every enabled receiver, and go needs all n waiting); and time stands
    still while P1 is in apply (committed and urgent locations both stop it), so the
    coordinator's clock, reset by go, is still 0 there."""
    decl = "broadcast chan go, reset;\nint[0,%d] ready, done;\n" % n
    part = Template("Participant", declaration="clock x;")
    idle = part.location("idle", invariant="x <= 2", init=True)
    waiting = part.location("waiting")
    apply = part.location("apply", committed=committed, urgent=not committed)
    finished = part.location("finished")
    part.edge(idle, waiting, guard="x >= 1", assign="ready := ready + 1")
    part.edge(waiting, apply, sync="go?")
    part.edge(apply, finished, assign="done := done + 1")
    part.edge(finished, idle, sync="reset?", assign="x := 0")
    coord = Template("Coord", declaration="clock z;")
    wait = coord.location("wait", init=True)
    sent = coord.location("sent", invariant="z <= 5")
    bad = coord.location("bad")
    coord.edge(wait, sent, guard="ready == %d" % n, sync="go!", assign="z := 0")
    coord.edge(sent, bad, guard="done < %d" % n)
    coord.edge(sent, wait, guard="done == %d" % n, sync="reset!", assign="ready := 0, done := 0")
    inst = "".join("P%d = Participant();\n" % i for i in range(1, n + 1))
    system = "system Coord, %s;" % ", ".join("P%d" % i for i in range(1, n + 1))
    queries = [
        ("A[] not Coord.bad", "T" if committed else "F"),
        ("E<> Coord.bad", "F" if committed else "T"),
        ("E<> P1.apply and P2.finished", "T"),
        ("E<> P1.waiting and P2.apply", "F"),
        ("A[] P1.apply imply Coord.z == 0", "T"),
        ("A[] not deadlock", "T" if committed else "F"),
        ("E<> deadlock", "F" if committed else "T"),
        ("Coord.sent --> Coord.wait", "T" if committed else "F"),
    ]
    return document(decl, [coord, part], inst, system), queries


def philosophers(n, ordered=False):
    """n dining philosophers around n forks; philosopher i (from 1) sits between the forks
    i - 1 and i mod n and picks up one fork, then the other, eats for 1 to 3 time units
    and puts both down. Thinking and holding one fork have no time bound.

    When everyone takes the left fork first, all can hold their left fork at once; then
    no edge is enabled any more, the only deadlock: an eater can always finish, a thinker
    whose first fork is free can take it, and with nobody eating the first fork of a
    thinker is held by no one. The ordered variant lets the last philosopher take fork 0
    first, so every philosopher takes the lower-numbered fork first and a cycle of waits
    cannot close: no deadlock, and in particular not all hold one fork (two of them would
    hold fork 0). Neighbours share a fork and never eat together. Holding one fork may
    last for ever, so that never leads to eating, in either variant."""
    decl = "int[0,1] fork[%d];\n" % n
    ph = Template("Phil", "const first, second", "clock x;")
    think = ph.location("think", init=True)
    one = ph.location("one")
    eat = ph.location("eat", invariant="x <= 3")
    ph.edge(think, one, guard="fork[first] == 0", assign="fork[first] := 1")
    ph.edge(one, eat, guard="fork[second] == 0", assign="fork[second] := 1, x := 0")
    ph.edge(eat, think, guard="x >= 1", assign="fork[first] := 0, fork[second] := 0")
    forks = [(i - 1, i % n) for i in range(1, n + 1)]
    if ordered:
        forks[-1] = (0, n - 1)
    inst = "".join("P%d = Phil(%d, %d);\n" % (i, a, b) for i, (a, b) in enumerate(forks, 1))
    system = "system %s;" % ", ".join("P%d" % i for i in range(1, n + 1))
    all_one = " and ".join("P%d.one" % i for i in range(1, n + 1))
    queries = [
        ("A[] not deadlock", "T" if ordered else "F"),
        ("E<> deadlock", "F" if ordered else "T"),
        ("E<> " + all_one, "F" if ordered else "T"),
        ("E<> deadlock and not (%s)" % all_one, "F"),
        ("E<> P1.eat", "T"),
        ("A[] not (P1.eat and P2.eat)", "T"),
        ("P1.one --> P1.eat", "F"),
    ]
    return document(decl, [ph], inst, system), queries


def response(lazy=False):
    """A client and a server. The client requests within 10 time units of becoming idle,
    stays in done for at most 1 after the grant, and goes idle again. The server grants a
    request 2 to 4 time units after it arrived. The lazy server may instead postpone the
    grant by starting its 2-to-4 wait again, as often as it likes.

    With the prompt server every request is granted within 4 (the server's invariant
    forces the grant, which the waiting client always accepts), so waiting leads to done,
    and every run reaches done and the server's busy location: the client's invariant
    forces the first request. The lazy server can postpone for ever, each postponement
    taking at least 2, so a time-divergent run waits for ever: waiting does not lead to
    done, some run never reaches done, and a wait can exceed 4. Both servers: some run
    keeps the client's clock within 5 for ever (request early, answer at once), but not
    every run (the idle client may wait up to 10); no run keeps the server ready for ever;
    and time never stops, so there is no deadlock."""
    decl = "chan req, grant;\n"
    client = Template("Client", declaration="clock c;")
    idle = client.location("idle", invariant="c <= 10", init=True)
    waiting = client.location("waiting")
    done = client.location("done", invariant="c <= 1")
    client.edge(idle, waiting, sync="req!", assign="c := 0")
    client.edge(waiting, done, sync="grant?", assign="c := 0")
    client.edge(done, idle, assign="c := 0")
    server = Template("Server", declaration="clock y;")
    ready = server.location("ready", init=True)
    busy = server.location("busy", invariant="y <= 4")
    server.edge(ready, busy, sync="req?", assign="y := 0")
    server.edge(busy, ready, guard="y >= 2", sync="grant!")
    if lazy:
        server.edge(busy, busy, guard="y >= 2", assign="y := 0")
    queries = [
        ("A[] Client.waiting imply Client.c <= 4", "F" if lazy else "T"),
        ("Client.waiting --> Client.done", "F" if lazy else "T"),
        ("Server.busy --> Server.ready", "F" if lazy else "T"),
        ("A<> Client.done", "F" if lazy else "T"),
        ("E[] not Client.done", "T" if lazy else "F"),
        ("A<> Server.busy", "T"),
        ("E[] Server.ready", "F"),
        ("E[] Client.c <= 5", "T"),
        ("A[] Client.c <= 5", "F"),
        ("A[] not deadlock", "T"),
    ]
    return document(decl, [client, server], "", "system Client, Server;"), queries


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
    ap.add_argument("--commit", type=int, nargs="*")
    ap.add_argument("--philosophers", type=int, nargs="*")
    ap.add_argument("--response", action="store_true")
    args = ap.parse_args()
    scalable = ("fischer", "csma", "trains", "commit", "philosophers")
    defaults = all(getattr(args, name) is None for name in scalable) and not args.response

    def sizes(name, default):
        given = getattr(args, name)
        return given if given is not None else (default if defaults else [])

    os.makedirs(args.out, exist_ok=True)
    for n in sizes("fischer", [2, 4]):
        write(args.out, "fischer-%d" % n, fischer(n))
        write(args.out, "fischer-broken-%d" % n, fischer(n, broken=True))
    for n in sizes("csma", [2, 3]):
        write(args.out, "csma-%d" % n, csma(n))
    for n in sizes("trains", [2]):
        write(args.out, "train-gate-%d" % n, train_gate(n))
    for n in sizes("commit", [3]):
        write(args.out, "commit-%d" % n, commit(n))
        write(args.out, "commit-urgent-%d" % n, commit(n, committed=False))
    for n in sizes("philosophers", [3]):
        write(args.out, "philosophers-%d" % n, philosophers(n))
        write(args.out, "philosophers-ordered-%d" % n, philosophers(n, ordered=True))
    if defaults or args.response:
        write(args.out, "response", response())
        write(args.out, "response-lazy", response(lazy=True))


if __name__ == "__main__":
    main()
