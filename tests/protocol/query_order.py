#!/usr/bin/env python3
"""Verdicts that do not depend on the queries asked before them.

A query's answer is a function of the loaded model, the options and the query; with reuse
on, the passed list of an earlier query may stand in for a new search, but the verdict is
the same. Each protocol session that loads a model and asks several queries on it is read
as the server reads it (commands, option lines, documents, state blocks, and the requests
an error abandons), which gives for every query the model, the options in force and the
start state. Each query is then asked
  - alone: a fresh server with only the model, the options and the start state;
  - in the session's order: one server, the model loaded once, every query in turn;
  - in the reverse order: the same, the queries taken from the last to the first;
each under reuse 0 and reuse 1. All six verdicts must be the same (an error reply counts as
a verdict: its text is compared). Under reuse 0 the three traces must be the same as well;
under reuse 1 a trace may differ, but each distinct trace must replay: every printed step
is what getSuccessor gives from the state before it, and getTransitions answers it.
A difference fails with the session, the query and the two runs that disagree.

Usage: query_order.py SERVER SESSION.in [SESSION.in ...] [--jobs N] [--every K] [--timeout S]
A SESSION.in.sh in place of a SESSION.in is run, and the stream it writes is read.
--every K takes every K-th qualifying session only (a subset for slow builds); --timeout is
the seconds one request may take (20), --jobs the sessions checked at once (2).
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bounds_scaling  # noqa: E402
from bounds_scaling import Session, answer_of, replay  # noqa: E402
from protocol_client import ServerError  # noqa: E402

# The options a fresh server starts with, as the values to send back.
INITIAL_OPTIONS = dict(order="0", reduction="1", representation="1", reuse="0", trace="0",
                       normalise="0", zoneFormat="1", storeFlag="0")
FLAGS = ("reuse", "normalise", "storeFlag")
INTEGERS = ("reduction", "representation", "trace", "zoneFormat")
RANGES = dict(reduction=(0, 2), trace=(0, 3), zoneFormat=(0, 1))


class Abandoned(Exception):
    """A request the server gives up on: the lines after the failing one are commands."""


def parse_int(text):
    """The server's integer reading: blanks, a sign, digits (saturated), or an error."""
    s = text.lstrip(" \t\n\v\f\r")
    negative = s[:1] == "-"
    if s[:1] in "+-" and s:
        s = s[1:]
    digits = len(s) - len(s.lstrip("0123456789"))
    if digits == 0:
        raise Abandoned("Bad integer value")
    value = min(int(s[:digits]), 2 ** 31 if negative else 2 ** 31 - 1)
    return -value if negative else value


class Reader:
    """The session's bytes as the server reads them: lines, and documents that end at the
    first "\\n.\\n" after their first character (carriage returns dropped)."""

    def __init__(self, text):
        self.text = text
        self.pos = 0

    def line(self):
        if self.pos >= len(self.text):
            return None
        end = self.text.find("\n", self.pos)
        if end < 0:
            end = len(self.text)
        line = self.text[self.pos:end]
        self.pos = end + 1
        return line

    def request_line(self):
        line = self.line()
        if line is None:
            raise EOFError
        return line

    def document(self):
        chars = []
        i = self.pos
        while i < len(self.text):
            c = self.text[i]
            i += 1
            if c == "\r":
                continue
            chars.append(c)
            if len(chars) >= 3 and chars[-3:] == ["\n", ".", "\n"]:
                self.pos = i
                return "".join(chars[:-2])
        self.pos = i
        raise EOFError


def read_state(reader, shape):
    """The lines of a client state block (processes, constraints, integer values)."""
    processes, integers = shape
    lines = []

    def take(check=None):
        line = reader.request_line()
        lines.append(line)
        if check == "int":
            parse_int(line)
        elif check == "dot" and line != ".":
            raise Abandoned("no terminating .")
        return line

    for _ in range(processes):
        if parse_int(take()) < 0:
            raise Abandoned("Bad control state")
    take("dot")
    while True:
        line = take()
        if line == ".":
            break
        if parse_int(line) < 0:
            raise Abandoned("Bad constraint")
        if parse_int(take()) < 0:
            raise Abandoned("Bad constraint")
        take("int")
        take("dot")
    for _ in range(integers):
        take("int")
    take("dot")
    return tuple(lines)


def read_options(reader, options):
    """Applies one setOptions request to options, line by line."""
    while True:
        line = reader.request_line()
        if line == ".":
            return
        name, blank, rest = line.partition(" ")
        value = rest.lstrip(" ")
        if not value:
            raise Abandoned("Syntax error")
        if name not in INITIAL_OPTIONS:
            continue
        if name == "order":
            new = "1" if value[0] == "1" else "0"
        elif name in FLAGS:
            if value[0] not in "TF01":
                raise Abandoned("flag")
            new = "1" if value[0] in "T1" else "0"
        else:
            new = str(parse_int(value))
        if new == options[name]:
            continue
        low, high = RANGES.get(name, (None, None))
        if low is not None and not low <= int(new) <= high:
            raise Abandoned("range")
        options[name] = new


def parse_session(text, shape_of):
    """The groups of a session: (document, queries) for each model it loads (a model loaded
    again adds to its group), each query a dict of its text, its options and its start
    state (None: the initial state).
    shape_of(document) gives (processes, integers) of a document that loads, else None."""
    reader = Reader(text)
    options = dict(INITIAL_OPTIONS)
    document = shape = start = None
    groups = {}  # insertion-ordered
    number = 0  # of the query in the session
    while True:
        line = reader.line()
        if line is None or line == "quit":
            break
        try:
            if line in ("", "version", "getInitialState"):
                continue
            if line == "setOptions":
                before = dict(options)
                try:
                    read_options(reader, options)
                finally:
                    # Also when a later line abandons the request.
                    if options != before:
                        start = None
            elif line in ("newXMLSystem2", "syntaxCheck"):
                if line == "newXMLSystem2":
                    start = None
                loaded = reader.document()
                if line == "newXMLSystem2":
                    found = shape_of(loaded)
                    if found is not None:
                        document, shape = loaded, found
                        groups.setdefault(document, [])
            elif document is None and line in ("modelCheck", "startState", "getTransitions",
                                               "getSuccessor"):
                # "No system received": the request's lines are commands.
                number += line == "modelCheck"
            elif line == "modelCheck":
                query = reader.document()[:-1]
                number += 1
                groups[document].append(dict(query=query, number=number, options=dict(options),
                                             start=start))
            elif line == "startState":
                start = None
                start = read_state(reader, shape)
            elif line == "getTransitions":
                read_state(reader, shape)
            elif line == "getSuccessor":
                read_state(reader, shape)
                for _ in range(parse_int(reader.request_line())):
                    parse_int(reader.request_line())
                    parse_int(reader.request_line())
                reader.request_line()
        except Abandoned:
            continue
        except EOFError:
            break
    return [(d, qs) for d, qs in groups.items() if len(qs) >= 2]


class Shapes:
    """Loads documents in one scratch server: whether each loads, and its shape."""

    def __init__(self, server):
        self.client = bounds_scaling.Server(server)
        self.cache = {}

    def __call__(self, document):
        if document not in self.cache:
            self.cache[document] = self.describe(document)
        return self.cache[document]

    def describe(self, document):
        c = self.client
        c.send("newXMLSystem2\n" + document + ".\n")
        first = c.line()
        if first == "error":
            c.line()
            c.expect(".")
            return None
        if first != "ok":
            raise ServerError("expected ok, got %r" % first)
        errors = False
        while True:
            line = c.line()
            if line == ".":
                break
            errors = errors or line == "error"
            for _ in range(3):
                c.line()
            c.expect(".")
        if errors:
            c.expect(".")
            return None
        integers = len(c.line().split())
        c.line()  # clocks
        processes = 0
        while c.line() != ".":
            processes += 1
            while c.line() != ".":
                pass
        return processes, integers

    def close(self):
        self.client.close()


class Run:
    """One server asking queries one after another, each in its own context."""

    def __init__(self, server, document, reuse):
        self.session = Session(server)
        self.document = document
        self.reuse = reuse
        self.options = None
        self.start = None
        self.loaded = False

    def ask(self, q):
        options = dict(q["options"], reuse=self.reuse)
        if not self.loaded:
            self.session.prepare(options, self.document)
            self.loaded = True
            self.options, self.start = options, None
        elif options != self.options:
            # A changed option discards the checker and with it the start state.
            result = self.session.call("set_options", sorted(options.items()))
            if isinstance(result, tuple) and result[:1] == ("died",):
                return "set_options: " + result[1], None
            self.session.options = options
            self.options, self.start = options, None
        if q["start"] != self.start:
            if q["start"] is None:
                # Back to the initial state: a flag without effect, set and reset, discards
                # the start state.
                flip = "1" if options["storeFlag"] == "0" else "0"
                self.session.call("set_options", [("storeFlag", flip)])
                self.session.call("set_options", [("storeFlag", options["storeFlag"])])
            else:
                reply = self.session.call("start_state", q["start"])
                if reply is not None:
                    return "startState: %s" % (reply,), None
            self.start = q["start"]
        return answer_of(self.session.call("query", q["query"]))

    def close(self):
        self.session.close()


def start_state(self, lines):
    """startState with a client state: None when set, else the reply's message."""
    self.send("startState\n" + "\n".join(lines) + "\n")
    first = self.line()
    if first == "error":
        message = self.line()
        self.expect(".")
        return message
    if first != "ok":
        raise ServerError("expected ok, got %r" % first)
    self.expect(".")
    return None


bounds_scaling.Server.start_state = start_state


class FromStart:
    """A session whose initial state, for a replay, is the client's start state."""

    def __init__(self, session, start):
        self.session, self.start = session, start

    def call(self, method, *args):
        if method == "initial_state" and self.start is not None:
            return self.start
        return self.session.call(method, *args)


RUNS = ("alone", "session order", "reverse order")


def check_group(server, name, document, queries):
    """Failures and counts of one model of a session."""
    failures = []
    counts = dict(queries=len(queries), verdicts=0, traces=0, replayed=0)
    results = {}  # (run, reuse, index) -> (answer, steps)
    for reuse in ("0", "1"):
        for index, q in enumerate(queries):
            run = Run(server, document, reuse)
            try:
                results["alone", reuse, index] = run.ask(q)
            finally:
                run.close()
        for label, order in (("session order", range(len(queries))),
                             ("reverse order", range(len(queries) - 1, -1, -1))):
            run = Run(server, document, reuse)
            try:
                for index in order:
                    results[label, reuse, index] = run.ask(queries[index])
            finally:
                run.close()

    def where(q):
        context = dict(q["options"])
        del context["reuse"]
        text = "%s, query %d %r, options %s" % (
            name, q["number"], q["query"],
            " ".join("%s %s" % kv for kv in sorted(context.items())))
        if q["start"] is not None:
            text += ", start state %s" % " ".join(q["start"])
        return text

    runs = [(run, reuse) for reuse in ("0", "1") for run in RUNS]
    replayer = Session(server)
    try:
        for index, q in enumerate(queries):
            first = runs[0]
            for other in runs[1:]:
                counts["verdicts"] += 1
                a, b = results[first + (index,)][0], results[other + (index,)][0]
                if a != b:
                    failures.append("%s: %s under reuse %s gives %s, %s under reuse %s gives %s"
                                    % (where(q), first[0], first[1], a,
                                       other[0], other[1], b))
            for other in RUNS[1:]:
                counts["traces"] += 1
                a, b = results["alone", "0", index][1], results[other, "0", index][1]
                if a != b:
                    failures.append("%s: under reuse 0 the trace alone differs from the one "
                                    "in the %s:\n  alone: %r\n  %s: %r"
                                    % (where(q), other, a, other, b))
            seen = []
            for run in runs:
                steps = results[run + (index,)][1]
                if steps is None or steps in seen:
                    continue
                seen.append(steps)
                replayer.prepare(dict(q["options"], reuse="0"), document)
                counts["replayed"] += 1
                problem = replay(FromStart(replayer, q["start"]), steps)
                if problem is not None:
                    failures.append("%s: the trace of the %s under reuse %s does not replay: %s"
                                    % (where(q), run[0], run[1], problem))
    finally:
        replayer.close()
    return failures, counts


def read_stream(path):
    """The request stream of a session: its NAME.in, or what its NAME.in.sh writes."""
    if path.endswith(".sh"):
        return subprocess.run(["bash", path], check=True, stdout=subprocess.PIPE,
                              encoding="utf-8").stdout
    with open(path, encoding="utf-8") as f:
        return f.read()


def check_session(server, path, shapes):
    text = read_stream(path)
    name = os.path.basename(path)
    failures = []
    totals = dict(queries=0, verdicts=0, traces=0, replayed=0)
    for document, queries in parse_session(text, shapes):
        found, counts = check_group(server, name, document, queries)
        failures += found
        for key in totals:
            totals[key] += counts[key]
    return name, failures, totals


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("sessions", nargs="+")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--every", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=20)
    args = parser.parse_args()
    bounds_scaling.TIMEOUT = args.timeout

    shapes = Shapes(args.server)
    try:
        chosen = []
        for path in sorted(args.sessions):
            if parse_session(read_stream(path), shapes):
                chosen.append(path)
    finally:
        shapes.close()
    chosen = chosen[::args.every]
    # The shapes are known now: every worker reads them from the cache.
    lookup = shapes.cache.get

    failures = []
    totals = dict(queries=0, verdicts=0, traces=0, replayed=0)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(check_session, args.server, path, lookup) for path in chosen]
        for future in futures:
            name, found, counts = future.result()
            print("%s: %d queries, %d failures" % (name, counts["queries"], len(found)))
            sys.stdout.flush()
            failures += found
            for key in totals:
                totals[key] += counts[key]
    for failure in failures:
        print(failure)
    print("%d sessions, %d queries: %d verdict pairs compared, %d trace pairs compared, "
          "%d traces replayed; %d differences" %
          (len(chosen), totals["queries"], totals["verdicts"], totals["traces"],
           totals["replayed"], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
