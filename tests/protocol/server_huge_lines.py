#!/usr/bin/env python3
"""Lines far beyond their limits: a command line, a request line and (when the server runs
under a memory cap) a document line of hundreds of MiB without a newline. Each must be
answered exactly once, without holding the line, and the session must go on.

usage: server_huge_lines.py SERVER SANITIZED(0|1)
"""
import resource
import subprocess
import sys
import threading

server = sys.argv[1]
sanitized = sys.argv[2] == "1"
HUGE = 512 << 20
CAP = 256 << 20
CHUNK = b"x" * (1 << 20)

banner = subprocess.run([server], input=b"version\nquit\n", capture_output=True, check=True).stdout
assert banner.startswith(b"ok\n.\nok\n"), banner
version = banner[len(b"ok\n.\n"):]


def huge_line(stream):
    for _ in range(HUGE // len(CHUNK)):
        stream.write(CHUNK)


def feed(stream):
    huge_line(stream)
    stream.write(b"\nversion\nsetOptions\n")
    huge_line(stream)
    stream.write(b"\nversion\n")
    if not sanitized:
        stream.write(b"syntaxCheck\n<nta>")
        huge_line(stream)
        stream.write(b"\n</nta>\n.\nversion\n")
    stream.write(b"quit\n")
    stream.close()


def cap():
    # The sanitizers reserve more address space than any cap would leave.
    if not sanitized:
        resource.setrlimit(resource.RLIMIT_AS, (CAP, CAP))


proc = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE, preexec_fn=cap)
writer = threading.Thread(target=feed, args=(proc.stdin,))
writer.start()
output = proc.stdout.read()
writer.join()
status = proc.wait()

expected = b"ok\n.\n"
expected += b"error\nCommand line too long (more than 18 characters)\n.\n" + version
expected += b"error\nRequest line too long (more than 98 characters)\n.\n" + version
if not sanitized:
    expected += (b"error\nOut of memory. See \n"
                 b"docs/out-of-memory.md (in the server's source distribution)\n"
                 b"for more information.\n.\n") + version
if output != expected or status != 0:
    print("status", status)
    print("expected:", expected[:2000])
    print("actual:  ", output[:2000])
    sys.exit(1)
