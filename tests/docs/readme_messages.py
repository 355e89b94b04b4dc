#!/usr/bin/env python3
"""Holds the README to the messages of the code: every error, warning and notice text that
the server's sources can give (kivo/, loading/, model/, engine/, server/) must stand in the
README, so that a message added to the code without a word for the modeller fails here.

A message is the text a site hands on: the first argument holding a string of a call to an
exception class (a name ending in Error or Exception, or CannotEvaluateExpression), to the
error list (handleError, handleWarning) or to one of the reporting helpers below; a
constant kName = "..." passed to such a call; a line written on standard error; an error
block written out whole. Literals joined by + are one message, with what stands between
them read as a placeholder; so is every printf conversion (%d, %s, ...). A placeholder
matches "..." or a short text in the README (a name, a number), and line breaks match any
blanks. Bug is left
out: it reports a fault of the server itself and carries no message for a modeller.

Usage: readme_messages.py SOURCE_ROOT README
"""

import os
import re
import sys

FOLDERS = ("kivo", "loading", "model", "engine", "server")
SOURCES = (".cpp", ".h", ".y", ".l")
# Calls whose first string argument is a message (handleError among the names in Error; Bug
# matches none of them).
SITE = re.compile(r"\b(?:\w*(?:Error|Exception)|CannotEvaluateExpression|handleWarning|fail|warn|report|"
                  r"kivo_error|snprintf|fprintf|fputs|checkRange|expectDotLine|\.error)\s*\(")
# Messages kept in a named constant (kName = "...") and lines written on standard error.
CONSTANT = re.compile(r"\b(k[A-Z]\w*)(?:\[\])?\s*=\s*(\"(?:[^\"\\\n]|\\.)*\"(?:\s*\"(?:[^\"\\\n]|\\.)*\")*)")
STREAM = re.compile(r"\bstd::cerr\s*<<\s*(\"(?:[^\"\\\n]|\\.)*\")")
# An error block written out whole: "error\n" and the message.
BLOCK = re.compile(r'"error\\n((?:[^"\\\n]|\\[^n])+)')
STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# A printf conversion: a placeholder of the message.
FORMAT = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t)?[diouxXcsfgep]")


def strip_comments(text):
    """The code without its comments, literals kept whole."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1]); i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i); i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2); out.append(" "); i = n if j < 0 else j + 2
        else:
            out.append(c); i += 1
    return "".join(out)


def scan(code):
    """Walks code outside its literals: (depth, position, character) for every character,
    brackets at the depth outside them, and (depth, match, '"') for every string literal."""
    depth, i = 0, 0
    while i < len(code):
        c = code[i]
        if c == '"':
            m = STRING.match(code, i)
            if not m:
                return
            yield depth, m, c
            i = m.end()
            continue
        if c == "'":
            j = i + 1
            while j < len(code) and code[j] != "'":
                j += 2 if code[j] == "\\" else 1
            i = j + 1
            continue
        if c in ")]}":
            depth -= 1
        yield depth, i, c
        if c in "([{":
            depth += 1
        i += 1


def arguments(text, start):
    """The text of a call's arguments, from just after its opening parenthesis."""
    for depth, at, c in scan(text[start:]):
        if c == ")" and depth < 0:
            return text[start:start + at]
    return text[start:]


def unescape(literal):
    return bytes(literal, "utf-8").decode("unicode_escape").strip()


def first_message(args):
    """The message of a call: its first argument that holds a string, the literals in it
    joined by "%s" where other text (a name, a number) stands between them."""
    for arg in top_level(args):
        arg = shallowest(arg)
        literals = list(STRING.finditer(arg))
        if not literals:
            continue
        if chooses(arg):
            return [unescape(m.group(1)) for m in literals]
        pieces, last = [], 0
        for m in literals:
            if names_something(arg[last:m.start()]):
                pieces.append("%s")
            pieces.append(m.group(1))
            last = m.end()
        if names_something(arg[last:]):
            pieces.append("%s")
        message = unescape("".join(pieces))
        if not re.search(r"[A-Za-z]{3}", FORMAT.sub("", message)):
            continue  # a pass-through format ("%s"): the message is a later argument
        return [message]
    return []


def names_something(code):
    """Whether code between two literals puts a piece into the message (not just + or a
    conversion to a string)."""
    return re.search(r"\w", re.sub(r"\b(std::string|c_str)\b", "", code)) is not None


def shallowest(arg):
    """The argument with every literal nested deeper than its shallowest one (a literal
    inside a call that makes a piece of the message, as quoted("&") does) read as a name."""
    spans = [(depth, m.start(), m.end()) for depth, m, c in scan(arg) if c == '"']
    if not spans:
        return arg
    top = min(depth for depth, _, _ in spans)
    for depth, start, end in reversed(spans):
        if depth > top:
            arg = arg[:start] + "piece" + arg[end:]
    return arg


def chooses(arg):
    """Whether the argument picks one of its literals by a condition (c ? "A" : "B")."""
    return any(c == "?" and depth == 0 for depth, _, c in scan(arg))


def top_level(args):
    """The arguments of a call, split at its own commas."""
    cuts = [at for depth, at, c in scan(args) if c == "," and depth == 0]
    return [args[i + 1:j] for i, j in zip([-1] + cuts, cuts + [len(args)])]


def sources(root):
    """(path, code without comments) of every source file of the folders read."""
    for folder in FOLDERS:
        for dirpath, _, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if name.endswith(SOURCES):
                    path = os.path.join(dirpath, name)
                    yield os.path.relpath(path, root), strip_comments(open(path, encoding="utf-8").read())


def messages(root):
    """Every message text of the sources, with the place of its first site."""
    texts = list(sources(root))
    # Messages kept in a named constant (kName = "...") count where a site passes them on.
    constants = {m.group(1): first_message(m.group(2))[0]
                 for _, text in texts for m in CONSTANT.finditer(text)}
    found = {}
    for path, text in texts:
        where = lambda at: "%s:%d" % (path, text.count("\n", 0, at) + 1)
        for m in STREAM.finditer(text):
            found.setdefault(first_message(m.group(1))[0], where(m.start()))
        for m in BLOCK.finditer(text):
            found.setdefault(m.group(1).strip(), where(m.start()))
        for call in SITE.finditer(text):
            args = arguments(text, call.end())
            named = [constants[n] for n in re.findall(r"\bk[A-Z]\w*", args) if n in constants]
            for message in first_message(args) or named:
                if re.search(r"[A-Za-z]{3}", message):
                    found.setdefault(message, where(call.start()))
    return found


# What a placeholder may stand for in the README: "..." or a short text (a name, a number,
# a quoted element), never a stretch of the page.
PLACEHOLDER = r"(?:\.\.\.|.{0,60}?)"


def pattern(message):
    """The message as a search in the README: its words in order, any blanks and line
    breaks between them, a placeholder for each conversion."""
    parts = []
    for piece in FORMAT.split(message):
        words = r"\s+".join(re.escape(w) for w in piece.split())
        parts.append((r"\s*" if piece[:1].isspace() else "") + words +
                     (r"\s*" if piece[-1:].isspace() else ""))
    return re.compile(PLACEHOLDER.join(parts), re.S)


def missing(root, readme_text):
    found = messages(root)
    return found, [(m, w) for m, w in found.items() if not pattern(m).search(readme_text)]


def self_check():
    """The reader of sites on small pieces of code, so that a fault in it cannot leave the
    test passing with nothing found."""
    cases = [
        ('throw TypeException("Invalid guard");', ["Invalid guard"]),
        ('errors->handleError("Duplicate %s label", kind);', ["Duplicate %s label"]),
        ('throw ModelLoadError(("Array size " + std::to_string(n) + " in " + context + " is not positive").c_str());',
         ["Array size %s in %s is not positive"]),
        ('fail("Entity reference " + quoted((std::string("&") + name + ";").c_str()) + " is not supported");',
         ["Entity reference %s is not supported"]),
        ('handleWarning(inLocation ? "A takes none"\n : "B takes none");', ["A takes none", "B takes none"]),
        ('throw RuntimeError("%s", "Diagram failed");', ["Diagram failed"]),
        ('throw Bug("Internal state");', []),
        ('// throw TypeException("Commented out");', []),
    ]
    for code, expected in cases:
        text = strip_comments(code)
        got = []
        for call in SITE.finditer(text):
            got.extend(first_message(arguments(text, call.end())))
        if got != expected:
            raise AssertionError("reading %r gave %r, not %r" % (code, got, expected))
    for message, text, matches in [
            ("Too many clocks: at most %d are supported", "\"Too many clocks: at most ... are\n  supported\"", True),
            ("%s: Unknown command", "`x: Unknown command`", True),
            ("Clock %s at line %d is out of range", "Clock bound at line 3 is out of range", True),
            ("Invalid guard", "Invalid guards", True),
            ("Invalid guard", "Invalid\nexpression", False),
            ("Clock %s is out of range", "Clock " + "x" * 100 + " is out of range", False)]:
        if bool(pattern(message).search(text)) != matches:
            raise AssertionError("%r against %r" % (message, text))


def main():
    root, readme = sys.argv[1], sys.argv[2]
    self_check()
    found, absent = missing(root, open(readme, encoding="utf-8").read())
    for message, where in sorted(absent, key=lambda item: item[1]):
        print("FAIL: %s: the message %r is not in the README" % (where, message))
    print("%d messages of the sources, %d not in the README" % (len(found), len(absent)))
    return 1 if absent else 0


if __name__ == "__main__":
    sys.exit(main())
