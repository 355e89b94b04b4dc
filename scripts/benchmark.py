#!/usr/bin/env python3
"""Drives the optimised server through the protocol on generated models and prints the
wall time and peak memory of each query.

Usage: scripts/benchmark.py [--server PATH] [--limit SECONDS]
       [--models fischer,csma,loop,broken,clocks]
       [--start N] [--options "order 1" ...]

For each model family (loop: the invariant bound is 100 N; broken: Fischer's protocol that
fails; clocks: N processes over a clock array) it grows N from --start until a query takes
longer than --limit (default 60 s). Each query runs in a fresh server process, so its peak
memory is that of one load plus one verification."""

import argparse
import collections
import math
import os
import resource
import subprocess
import threading
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "examples"))
import generate  # noqa: E402


def bounded_loop(n):
    """One location whose invariant y <= 100 n bounds a self-loop that needs a time unit
    (x >= 1, x := 0), and an exit: the liveness search meets a path of 100 n states with
    the same location, each of which the cycle test must refute."""
    t = generate.Template("P", declaration="clock x, y;")
    a = t.location("A", invariant="y <= %d" % (100 * n), init=True)
    b = t.location("B")
    t.edge(a, a, guard="x >= 1", assign="x := 0")
    t.edge(a, b)
    return generate.document("", [t], "", "system P;"), None


def clock_array(n, seed=8):
    """n processes over a global clock array of 4, with random difference guards, clock
    bounds, invariants and resets to 0, 1 or 2 (a fixed seed, so the same model on every
    run); T0.L1 is never a target, so E<> T0.L1 is false and needs the whole zone graph."""
    import random
    r = random.Random(seed)
    templates = []
    for p in range(n):
        t = generate.Template("T%d" % p)
        locations = []
        for k in range(4):
            invariant = ""
            if r.random() < 0.5:
                invariant = "x[%d] <= %d" % (r.randrange(4), r.randint(2, 6))
            locations.append(t.location("L%d" % k, invariant=invariant, init=k == 0))
        for _ in range(6):
            a, b = r.randrange(4), r.randrange(4)
            if b == 1 and p == 0:
                b = 2
            guard = []
            kind = r.random()
            i, j = r.sample(range(4), 2)
            if kind < 0.4:
                guard.append("x[%d] - x[%d] <= %d" % (i, j, r.randint(-2, 3)))
            elif kind < 0.7:
                guard.append("x[%d] >= %d" % (i, r.randint(1, 4)))
            if r.random() < 0.3:
                guard.append("v == %d" % r.randrange(4))
            assign = []
            if r.random() < 0.7:
                assign.append("x[%d] := %d" % (r.randrange(4), r.choice([0, 0, 1, 2])))
            if r.random() < 0.3:
                assign.append("v := %d" % r.randrange(4))
            t.edge(locations[a], locations[b], guard=", ".join(guard), assign=", ".join(assign))
        templates.append(t)
    system = "system %s;" % ", ".join("T%d" % p for p in range(n))
    return generate.document("clock x[4];\nint[0,3] v;", templates, "", system), None


# Queries whose answer needs the full state space (the property holds, or for the
# liveness family fails only after the whole path is refuted).
FAMILIES = {
    "fischer": (generate.fischer, ["A[] not (P1.cs and P2.cs)"]),
    "csma": (generate.csma, ["A[] not (S1.transm and S2.transm and Bus.idle)"]),
    "loop": (bounded_loop, ["E[] P.A"]),
    # With trace 2 or 3 the search runs to the end whether or not it finds a state.
    "broken": (lambda n: generate.fischer(n, broken=True), ["A[] true", "E<> P1.cs and P2.cs"]),
    "clocks": (clock_array, ["E<> T0.L1"]),
}


# signal: the one that ended the process, 0 where it ended by itself.
Result = collections.namedtuple("Result", "wall cpu peak verdict signal")


def measure(server, document, query, options, wall_limit, cpu_limit=None, memory_limit=None):
    """Runs one query in a fresh server process. Returns its wall seconds, CPU seconds (user
    + system of the server process alone), peak resident MiB and verdict. A process past
    wall_limit is killed; cpu_limit (seconds) and memory_limit (MiB of address space) are
    set as resource limits of the process, so the kernel ends it there."""
    request = "setOptions\n%s.\nnewXMLSystem2\n%s.\nmodelCheck\n%s\n.\nquit\n" % (
        "".join(o + "\n" for o in options), document, query)

    def limits():
        if cpu_limit is not None:
            seconds = max(1, int(math.ceil(cpu_limit)))
            resource.setrlimit(resource.RLIMIT_CPU, (seconds, seconds + 5))
        if memory_limit is not None:
            size = int(memory_limit) * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (size, size))

    with tempfile.TemporaryFile() as out:
        start = time.monotonic()
        proc = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=out, preexec_fn=limits)
        timer = threading.Timer(wall_limit, proc.kill)
        timer.start()
        try:
            proc.stdin.write(request.encode())
            proc.stdin.close()
        except BrokenPipeError:
            pass
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = status
        timer.cancel()
        elapsed = time.monotonic() - start
        cpu = usage.ru_utime + usage.ru_stime
        peak = usage.ru_maxrss / 1024.0
        if os.WIFSIGNALED(status):
            return Result(elapsed, cpu, peak, "killed (signal %d)" % os.WTERMSIG(status), os.WTERMSIG(status))
        out.seek(0)
        reply = out.read().decode(errors="replace").split("\n")
    verdict = "?"
    for i, line in enumerate(reply):
        if line == "ok" and i + 1 < len(reply) and reply[i + 1] in ("T", "F", "M"):
            verdict = reply[i + 1]
        if line == "error":
            verdict = "error: " + (reply[i + 1] if i + 1 < len(reply) else "")
    return Result(elapsed, cpu, peak, verdict, 0)


def run(server, document, query, options, limit):
    """Wall seconds, peak MiB and verdict of one query, killed after three times the limit
    (then wall and peak are None)."""
    result = measure(server, document, query, options, limit * 3)
    if result.signal:
        return None, None, result.verdict
    return result.wall, result.peak, result.verdict


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", default=os.path.join(root, "build", "release", "server", "ostrel-server"))
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--models", default="fischer,csma")
    ap.add_argument("--start", type=int, default=4)
    ap.add_argument("--options", nargs="*", default=[])
    args = ap.parse_args()
    print("%-8s %3s  %-50s %9s %10s  %s" % ("model", "N", "query", "wall s", "peak MiB", "verdict"))
    for family in args.models.split(","):
        make, queries = FAMILIES[family]
        n = args.start
        while True:
            document, _ = make(n)
            slowest = 0.0
            for q in queries:
                elapsed, peak, verdict = run(args.server, document, q, args.options, args.limit)
                if elapsed is None:
                    print("%-8s %3d  %-50s %9s %10s  %s" % (family, n, q, "-", "-", verdict))
                    slowest = float("inf")
                    continue
                print("%-8s %3d  %-50s %9.2f %10.1f  %s" % (family, n, q, elapsed, peak, verdict))
                sys.stdout.flush()
                slowest = max(slowest, elapsed)
            if slowest > args.limit:
                break
            n += 1


if __name__ == "__main__":
    main()
