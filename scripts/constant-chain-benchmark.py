#!/usr/bin/env python3
"""Times loading and checking documents whose constants form one long chain
(const N0 1; const N1 N0 + 1; ... in the syntax the server reads), used at the end of the
chain by an invariant x < N(n-1) and a range int[N(n-1), N(n-1) + 1].

Usage: scripts/constant-chain-benchmark.py [--server PATH] [--sizes 3000,20000]

Each document is sent once to newXMLSystem2 and once to syntaxCheck, each in a fresh
server process; the wall time of the whole process is printed with the number of error
blocks of the reply (0 expected)."""

import argparse
import os
import subprocess
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def document(n):
    chain = "const N0 1;\n" + "".join("const N%d N%d + 1;\n" % (i, i - 1) for i in range(1, n))
    last = "N%d" % (n - 1)
    return ("<nta><declaration>%sint[%s, %s + 1] r = %s;</declaration><template><name>P</name>"
            "<declaration>clock x;</declaration><location id=\"a\"><name>A</name>"
            "<label kind=\"invariant\">x &lt; %s</label></location><init ref=\"a\"/></template>"
            "<system>system P;</system></nta>\n" % (chain, last, last, last, last))


def run(server, command, text):
    request = "%s\n%s.\nquit\n" % (command, text)
    start = time.monotonic()
    reply = subprocess.run([server], input=request.encode(), stdout=subprocess.PIPE, check=False).stdout
    elapsed = time.monotonic() - start
    lines = reply.decode(errors="replace").split("\n")
    return elapsed, "%d error blocks" % lines.count("error")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", default=os.path.join(root, "build", "release", "server", "ostrel-server"))
    ap.add_argument("--sizes", default="3000,20000")
    args = ap.parse_args()
    print("%-14s %7s %9s  %s" % ("command", "N", "wall s", "reply"))
    for n in (int(s) for s in args.sizes.split(",")):
        text = document(n)
        for command in ("newXMLSystem2", "syntaxCheck"):
            elapsed, first = run(args.server, command, text)
            print("%-14s %7d %9.2f  %s" % (command, n, elapsed, first))


if __name__ == "__main__":
    main()
