#!/usr/bin/env python3
"""Runs the examples of the README against the server, so that the README cannot drift.

The README marks what this script runs with HTML comments, which the rendered page hides:

  <!-- model: NAME -->            before a fenced xml block: a model document that must load
                                  without errors; NAME lets later examples use it.
  <!-- declarations -->           before a fenced block of declarations: they must load as
                                  the global declarations of a one-location model.
  <!-- refused -->                before a table whose rows are | place | `text` | "message" |:
                                  the text put at that place of a one-location model must be
                                  answered with that message as its first error.
  <!-- example: ATTRIBUTES -->    before an indented block of requests and replies.

An example block holds lines "REQUEST → REPLY" (or REQUEST on one line and "→ REPLY" on the
next), each written as in the README: lines joined by "|". Attributes of an example:
  model=NAME         the model to load first (newXMLSystem2, its reply not compared); a
                     request that is just newXMLSystem2 or syntaxCheck gets this document;
  edit="OLD=>NEW"    the model with OLD replaced by NEW ("|" is a line end);
  setup="LINES"      lines sent after the model, their replies not compared;
  wrap=modelCheck    each request is a query: it is sent as modelCheck, the query, ".";
  request="LINES"    the block's lines are replies only, all to this one request.
Each example block runs in a server of its own.
"""

import re
import shlex
import subprocess
import sys

ARROW = "\u2192"


def run(server, text):
    return subprocess.run([server], input=text.encode(), capture_output=True, check=False).stdout.decode()


def lines_of(joined):
    return "".join(part + "\n" for part in joined.split("|"))


def replies_after(server, prefix, text):
    """The server's reply to text when prefix was sent first."""
    head = run(server, prefix)
    whole = run(server, prefix + text)
    if not whole.startswith(head):
        raise AssertionError("the reply to the set-up changed when more followed:\n" + whole)
    return whole[len(head):]


def wrap_declarations(declarations):
    return ("<nta>\n<declaration>%s</declaration>\n<template><name>T</name>"
            "<location id=\"a\"><name>A</name></location><init ref=\"a\"/></template>\n"
            "<system>system T;</system>\n</nta>\n" % escape(declarations))


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def refused_document(place, text):
    fields = {"declaration": "", "parameter": "", "invariant": "", "guard": "", "assignment": "",
              "synchronisation": "", "instantiation": "P = T();", "system": "system P;"}
    if place not in fields:
        raise AssertionError("unknown place %r" % place)
    fields[place] = text
    f = {k: escape(v) for k, v in fields.items()}
    labels = "".join('<label kind="%s">%s</label>' % (k, f[k])
                     for k in ("guard", "synchronisation", "assignment") if fields[k])
    invariant = '<label kind="invariant">%s</label>' % f["invariant"] if fields["invariant"] else ""
    return ("<nta>\n<declaration>clock x; int v; chan c; %s</declaration>\n"
            "<template><name>T</name><parameter>%s</parameter>\n"
            "<location id=\"a\"><name>A</name>%s</location><init ref=\"a\"/>\n"
            "<transition><source ref=\"a\"/><target ref=\"a\"/>%s</transition>\n</template>\n"
            "<instantiation>%s</instantiation>\n<system>%s</system>\n</nta>\n"
            % (f["declaration"], f["parameter"], invariant, labels, f["instantiation"], f["system"]))


def load_reply(server, document):
    return run(server, "newXMLSystem2\n" + document + ".\n").split("\n")[2:]


def check_loads(server, document, what):
    reply = load_reply(server, document)
    if len(reply) < 5 or reply[0] != "ok" or "error" in reply[1:reply.index(".") if "." in reply else None]:
        raise AssertionError("%s does not load:\n%s\n--- reply:\n%s" % (what, document, "\n".join(reply)))


def fenced_block(lines, i):
    """The text of the fenced block that starts at or after line i, and the line after it."""
    while not lines[i].startswith("```"):
        i += 1
    j = i + 1
    while not lines[j].startswith("```"):
        j += 1
    return "".join(line + "\n" for line in lines[i + 1:j]), j + 1


def indented_block(lines, i):
    while lines[i].strip() == "":
        i += 1
    block = []
    while i < len(lines) and lines[i].startswith("    "):
        block.append(lines[i][4:])
        i += 1
    return block, i


def pairs(block):
    """(request, reply) pairs of an example block; request is None for reply-only lines."""
    result = []
    k = 0
    while k < len(block):
        line = block[k]
        following = block[k + 1] if k + 1 < len(block) else ""
        if following.startswith(ARROW + " "):
            result.append((line.rstrip(" "), following[2:]))
            k += 2
            continue
        if (" %s " % ARROW) in line:
            request, reply = line.split(" %s " % ARROW, 1)
            result.append((request.rstrip(" "), reply))
        else:
            result.append((None, line))
        k += 1
    return result


def main():
    server, readme = sys.argv[1], sys.argv[2]
    lines = open(readme, encoding="utf-8").read().split("\n")
    models = {}
    # Models first, so that an example may use one that the README shows further down.
    for k, line in enumerate(lines):
        named = re.fullmatch(r"<!-- model: (\S+) -->", line.strip())
        if named:
            models[named.group(1)] = fenced_block(lines, k + 1)[0]
    failures = []
    checked = 0
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        marker = re.fullmatch(r"<!-- (model: (\S+)|declarations|refused|example:(.*)) -->", line)
        i += 1
        if not marker:
            continue
        try:
            if marker.group(2):
                text, i = fenced_block(lines, i)
                models[marker.group(2)] = text
                check_loads(server, text, "model " + marker.group(2))
                checked += 1
            elif marker.group(1) == "declarations":
                text, i = fenced_block(lines, i)
                check_loads(server, wrap_declarations(text), "the declarations at README line %d" % i)
                checked += 1
            elif marker.group(1) == "refused":
                while not lines[i].startswith("|"):
                    i += 1
                while i < len(lines) and lines[i].startswith("|"):
                    cells = [c.strip().replace("\\|", "|")
                             for c in re.split(r"(?<!\\)\|", lines[i].strip().strip("|"))]
                    i += 1
                    m = re.fullmatch(r"`(.*)`", cells[1]) if len(cells) >= 3 else None
                    if not m:
                        continue
                    place, text, message = cells[0], m.group(1), cells[2].strip('"')
                    reply = load_reply(server, refused_document(place, text))
                    if len(reply) < 5 or reply[1] != "error" or reply[4] != message:
                        failures.append("refused %s `%s`: expected the error %r, got:\n%s"
                                        % (place, text, message, "\n".join(reply)))
                    checked += 1
            else:
                attributes = dict(a.split("=", 1) for a in shlex.split(marker.group(3)))
                block, i = indented_block(lines, i)
                failures.extend(run_example(server, models, attributes, block))
                checked += 1
        except AssertionError as e:
            failures.append(str(e))
    for failure in failures:
        print("FAIL: " + failure + "\n")
    print("%d README examples checked, %d failed" % (checked, len(failures)))
    return 1 if failures or checked == 0 else 0


def run_example(server, models, attributes, block):
    document = None
    if "model" in attributes:
        document = models[attributes["model"]]
        if "edit" in attributes:
            old, new = attributes["edit"].split("=>", 1)
            if old not in document:
                raise AssertionError("edit %r does not apply" % attributes["edit"])
            document = document.replace(old, new.replace("|", "\n"), 1)
    failures = []
    for request, expected in pairs(block):
        if request is None:
            request = attributes.get("request")
            if request is None:
                raise AssertionError("a reply without request: %r" % expected)
        if attributes.get("wrap") == "modelCheck":
            text = "modelCheck\n" + lines_of(request) + ".\n"
        elif request in ("newXMLSystem2", "syntaxCheck"):
            text = request + "\n" + document + ".\n"
        else:
            text = lines_of(request)
        prefix = "" if document is None or request in ("newXMLSystem2", "syntaxCheck") \
            else "newXMLSystem2\n" + document + ".\n"
        prefix += lines_of(attributes["setup"]) if "setup" in attributes else ""
        actual = replies_after(server, prefix, text)
        if expected is not None and actual != lines_of(expected):
            failures.append("request %r: expected\n  %s\ngot\n  %s"
                            % (request, expected, "|".join(actual.split("\n")[:-1])))
    return failures


if __name__ == "__main__":
    sys.exit(main())
