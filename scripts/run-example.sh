#!/usr/bin/env bash
# Builds the optimised server and runs it on the example session, showing the transcript.
# With a model (examples/NAME.xml), it loads that model instead and checks every query of
# its query file (NAME.q beside it) with traces on, printing each query with its expected
# verdict and the server's reply.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" server
# The server alone, configured without the tests and benchmarks: a session needs neither.
"$root/scripts/build.sh" server ostrel-server >/dev/null
server="$root/build/release/server/ostrel-server"
if [ $# -eq 0 ]; then
  session="$root/examples/session.txt"
  echo "== request ($session)"
  cat "$session"
  echo "== reply"
  "$server" <"$session"
  exit 0
fi
model=$1
queries="${model%.xml}.q"
if [ ! -f "$model" ] || [ ! -f "$queries" ]; then
  echo "usage: $0 [MODEL.xml, with MODEL.q beside it]" >&2
  exit 2
fi
python3 - "$server" "$model" "$queries" <<'EOF'
import subprocess, sys

server, model, queries = sys.argv[1:]
with open(model) as f:
    document = f.read()
with open(queries) as f:
    lines = f.read().split("\n")
# The query file holds blocks of three lines: the verdict, the query, ".".
for expected, query in zip(lines[0::3], lines[1::3]):
    if not query:
        continue
    # One server per query; the reply to the query is what follows the replies to the
    # greeting, setOptions and newXMLSystem2, whose last line is the end of the process list.
    request = "setOptions\ntrace 1\n.\nnewXMLSystem2\n%s.\nmodelCheck\n%s\n.\nquit\n" % (document, query)
    reply = subprocess.run([server], input=request, capture_output=True, text=True, check=True).stdout
    head = "ok\n.\nok\n.\nok\n.\n"
    assert reply.startswith(head), reply[:200]
    rest = reply[len(head):].split("\n")
    # Load reply: variables line, clocks line, then process blocks each ending with ".",
    # closed by a "." of its own.
    i = 2
    while rest[i] != ".":
        while rest[i] != ".":
            i += 1
        i += 1
    print("== %s   (expected %s)" % (query, expected))
    print("\n".join(rest[i + 1:]).rstrip("\n"))
EOF
