#!/usr/bin/env python3
"""Metamorphic checks of the verification driver over the real server binary.

For every model (an XML document with a query file of expected verdicts, one block per
query: the verdict line, the query text, a "." line) and every combination of search
order, reduction mode, exact representation (0 hashing, 1 constraint-reduced), reuse and
trace option, the server must give the expected verdict. The two approximations must
agree with it: bit-state hashing (2) explores a subset of the states, so what it finds
is real and it may only add "M" where it finds nothing; the convex hull (3) explores a
superset, so what it does not find is really absent and it may only add "M" where it
finds something. A trace comes with exactly the verdicts that an exact search found.
Every trace the server prints is then stepped again with getSuccessor from the state
before each step: the state printed for the step must be exactly the successor the
simulator computes.

Usage: metamorphic.py [--without WORD] SERVER MODEL.xml [MODEL.xml ...]
(MODEL.q next to each model; --without leaves out the queries that contain WORD)
"""

import itertools
import os
import sys

import protocol_client
from protocol_client import ServerError

BEYOND_RANGE = "Clock bounds of this search are beyond the range zones can hold; no verdict."


class Client(protocol_client.Client):
    def read_state(self):
        """A state block as a tuple of its lines, or None when the reply has none."""
        lines = []
        first = self.line()
        if first == ".":
            return None
        lines.append(first)
        while lines[-1] != ".":
            lines.append(self.line())
        while True:
            line = self.line()
            lines.append(line)
            if line == ".":
                break
            for _ in range(3):
                lines.append(self.line())
        while True:
            line = self.line()
            lines.append(line)
            if line == ".":
                break
        return tuple(lines)

    def initial_state(self):
        self.send("getInitialState\n")
        self.ok()
        return self.read_state()

    def successor(self, state, transitions):
        request = "getSuccessor\n" + "\n".join(state) + "\n%d\n" % len(transitions)
        for p, n in transitions:
            request += "%d\n%d\n" % (p, n)
        self.send(request + ".\n")
        self.ok()
        state = self.read_state()
        if state is not None:
            self.expect(".")
        return state

    def model_check(self, query):
        self.send("modelCheck\n" + query + "\n.\n")
        self.ok()
        verdict = self.line()
        return verdict, self.read_trace()

    def read_references(self):
        """Transition reference lines `p n` up to the "." that ends them."""
        transitions = []
        while True:
            line = self.line()
            if line == ".":
                return transitions
            p, n = line.split()
            transitions.append((int(p), int(n)))

    def read_trace(self):
        """The rest of a modelCheck reply after its verdict: the trace's steps, each a
        state and the transitions from it, or None when the reply has no trace."""
        steps = []
        line = self.line()
        if line == ".":
            return None
        count = int(line) + int(self.line())
        for _ in range(count):
            state = self.read_state()
            if state is None:
                raise ServerError("trace of %d steps ended after %d" % (count, len(steps)))
            steps.append((state, self.read_references()))
        self.expect(".")
        return steps


def read_queries(path):
    queries = []
    with open(path) as f:
        lines = f.read().split("\n")
    i = 0
    while i + 2 < len(lines) + 1 and i < len(lines) and lines[i]:
        verdict, query = lines[i], lines[i + 1]
        assert lines[i + 2] == ".", path
        queries.append((verdict, query))
        i += 3
    return queries


COMBINATIONS = [
    dict(order=o, reduction=r, representation=rep, reuse=reuse, trace=t)
    for o, r, rep, reuse, t in itertools.product((0, 1), (0, 1, 2), (0, 1, 2, 3), ("F", "T"),
                                                 (0, 1))
] + [
    dict(order=o, reduction=1, representation=rep, reuse="T", trace=t)
    for o, rep, t in itertools.product((0, 1), (1, 2, 3), (2, 3))
]


def found_verdict(query):
    """The verdict given when the search finds what it looks for: a state or a run with
    the property for E<> and E[], a counterexample for A[], A<> and leads-to."""
    return "T" if query.lstrip().startswith(("E<>", "E[]")) else "F"


def allowed_verdicts(expected, query, representation):
    """The verdicts consistent with the exact one under a representation."""
    if representation in (0, 1):
        return {expected}
    found = expected == found_verdict(query)
    if representation == 2:
        # Under-approximation: a find is real (and exact), no find proves nothing.
        return {"M", expected} if found else {"M"}
    # Over-approximation: a find may be spurious, no find is a proof.
    return {"M"} if found else {"M", expected}


def check_model(server, model, without):
    with open(model) as f:
        document = f.read()
    queries = [(v, q) for v, q in read_queries(os.path.splitext(model)[0] + ".q")
               if not any(word in q for word in without)]
    failures = []
    traces = 0
    # One server serves every combination: each sets all options and loads the model
    # afresh, which also shows that nothing of one run leaks into the next.
    client = Client(server)
    try:
        for options in COMBINATIONS:
            client.set_options(sorted(options.items()))
            client.load(document)
            # Queries run in order and again in reverse, so that reuse meets each query
            # after a different predecessor.
            for written, query in queries + queries[::-1]:
                expected = written.split(" or refused")[0]
                refusable = expected != written
                try:
                    verdict, steps = client.model_check(query)
                except ServerError as e:
                    # A fastest trace whose time passes the range of zones cannot be
                    # told from a slower one: such a search is refused, nothing else.
                    # So is a search with clock differences whose zones pass the range,
                    # where the .q file says so ("T or refused").
                    if str(e) == BEYOND_RANGE and (options["trace"] == 3 or refusable):
                        continue
                    raise
                allowed = allowed_verdicts(expected, query, options["representation"])
                if verdict not in allowed:
                    failures.append("%s %s: %s gives %s, expected %s" %
                                    (os.path.basename(model), options, query, verdict,
                                     " or ".join(sorted(allowed))))
                # Only an exact find has a trace to show.
                traced = options["trace"] != 0 and verdict == found_verdict(query)
                if (steps is not None) != traced:
                    failures.append("%s %s: %s gives %s %s a trace" %
                                    (os.path.basename(model), options, query, verdict,
                                     "without" if traced else "with"))
                if steps is None:
                    continue
                traces += 1
                # The replay starts from the initial state after a delay; getSuccessor lets
                # time pass first as well, so the undelayed state serves as the start.
                state = client.initial_state()
                if state is None:
                    failures.append("%s: trace printed from an initial state that violates "
                                    "its invariants" % query)
                    continue
                for index, (printed, transitions) in enumerate(steps):
                    stepped = client.successor(state, transitions)
                    if stepped != printed:
                        failures.append("%s %s: %s step %d: printed %r, getSuccessor gives %r" %
                                        (os.path.basename(model), options, query, index,
                                         printed, stepped))
                        break
                    state = printed
    finally:
        client.close()
    return failures, traces


def main():
    args = sys.argv[1:]
    without = []
    while args and args[0] == "--without":
        without.append(args[1])
        args = args[2:]
    server = args[0]
    failures = []
    for model in args[1:]:
        found, traces = check_model(server, model, without)
        print("%s: %d combinations, %d traces replayed, %d failures" %
              (os.path.basename(model), len(COMBINATIONS), traces, len(found)))
        failures += found
    for failure in failures[:40]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
