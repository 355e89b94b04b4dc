#!/usr/bin/env python3
"""Holds the README to the messages of the code: every error, warning and notice text that
the server's sources can give (kivo/, loading/, model/, engine/, server/) must stand in the
README, so that a message added to the code without a word for the modeller fails here.

A message is the text a site hands on: the first argument holding a string of a call to an
exception class (a name ending in Error or Exception, or CannotEvaluateExpression), to the
error list (handleError, handleWarning) or to one of the reporting helpers below; a
constant kName = "..." passed to such a call; a line written on standard error; an error
block written out whole. Literals joined by + are one message, with what stands between
them read as a placeholder; so is every printf conversion (%d, %s, ...), filled by the
arguments that follow. Bug is left out: it reports a fault of the server itself and
carries no message for a modeller.

The README names a message with its words in order (line breaks match any blanks), and each
placeholder as "..." (quotes or a sign around it allowed, as in "&...;"). A placeholder
whose values the code shows as literals may instead be named by each of its values, the
message given once for every one. Such a placeholder is filled by a literal or a choice
between literals (c ? "a" : "b"); by a named constant defined as one number (kLimit = 18);
by a parameter of the reporting function that every call in the sources fills so; or by a
name that the function tests against literals (kind == "guard") before the site, with a
return between the last test and the site. That return is taken as the way out for every
other value: the flow is not followed further. A value that the README gives for any other
placeholder (an example's name or number) does not name the message.

Usage: readme_messages.py SOURCE_ROOT README
"""

import functools
import itertools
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


def unescape(literal, strip=True):
    text = bytes(literal, "utf-8").decode("unicode_escape")
    return text.strip() if strip else text


def first_message(args):
    """The messages of a call, each with the code that fills its placeholders in order: its
    first argument that holds a string, the literals in it joined by "%s" where other text
    (a name, a number) stands between them, that text filling it; a printf conversion is
    filled by the next argument after the message."""
    split = top_level(args)
    for k, arg in enumerate(split):
        arg = shallowest(arg)
        literals = list(STRING.finditer(arg))
        if not literals:
            continue
        if chooses(arg):
            return [(unescape(m.group(1)), split[k + 1:k + 1 + len(FORMAT.findall(m.group(1)))])
                    for m in literals]
        later = iter(split[k + 1:])
        pieces, fills, last = [], [], 0
        for m in literals + [None]:
            between = arg[last:m.start() if m else len(arg)]
            if names_something(between):
                pieces.append("%s")
                fills.append(between)
            if m:
                pieces.append(m.group(1))
                fills.extend(next(later, "") for _ in FORMAT.finditer(m.group(1)))
                last = m.end()
        message = unescape("".join(pieces))
        if not re.search(r"[A-Za-z]{3}", FORMAT.sub("", message)):
            continue  # a pass-through format ("%s"): the message is a later argument
        return [(message, fills)]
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


def unwrap(code):
    """The code that fills a placeholder without what only carries it: the + of a join,
    c_str(), std::string(...), a dereference, enclosing parentheses."""
    while True:
        before = code
        code = code.strip().strip("+").strip()
        code = re.sub(r"(?:\.|->)c_str\(\)$", "", code)
        code = code[1:] if code.startswith("*") else code
        wrapper = re.match(r"(?:std::string\s*)?\(", code)
        if wrapper and len(arguments(code, wrapper.end())) == len(code) - wrapper.end() - 1:
            code = code[wrapper.end():-1]
        if code == before:
            return code


def values(code, site=None):
    """The values a placeholder's code can take, where the code shows them as literals (see
    the head of this file); site is (sources, path, place) of the message. None where they
    cannot be known."""
    code = unwrap(code)
    literal = STRING.fullmatch(code)
    if literal:
        return [unescape(literal.group(1), strip=False)]
    tops = [(at, c) for depth, at, c in scan(code) if depth == 0 and c in "?:"]
    asks = [at for at, c in tops if c == "?"]
    if asks:
        # c ? a : b, b perhaps another choice; a "::" is no part of it.
        colons = [at for at, c in tops if c == ":" and at > asks[0] and "::" not in code[at - 1:at + 2]]
        if not colons:
            return None
        branches = [values(code[asks[0] + 1:colons[0]]), values(code[colons[0] + 1:])]
        return None if None in branches else branches[0] + branches[1]
    constant = re.fullmatch(r"(?:\w+::)*(k[A-Z]\w*)", code)
    if site and constant:
        # A named constant whose every definition is one decimal number (kLimit = 18).
        defined = {m.group(1).strip() for text in site[0].values()
                   for m in re.finditer(r"\b%s\s*=(?!=)([^;]*);" % constant.group(1), text)}
        return list(defined) if len(defined) == 1 and re.fullmatch(r"\d+", *defined) else None
    if site and re.fullmatch(r"\w+", code):
        return parameter_values(code, *site) or tested_values(code, *site)
    return None


@functools.lru_cache(maxsize=None)
def functions(code):
    """(name, parameters, body start, body end) of every function defined in the code: a
    block opened just after a parameter list, outside any other function."""
    found, stack, stop = [], [], 0
    for depth, at, c in scan(code):
        if c == "{":
            header = code[stop:at]
            stop = at + 1
            inside = any(entry for entry in stack)
            stack.append(None)
            head = re.sub(r"^\s*#.*$", "", header, flags=re.M)
            tail = re.sub(r"(?:\s*\b(?:const|override|noexcept|final|mutable)\b)*\s*$", "", head)
            if inside or not tail.endswith(")"):
                continue
            opens = [o for d, o, ch in scan(head) if ch == "(" and d == 0]
            name = re.search(r"(\w+)\s*$", head[:opens[0]]) if opens else None
            if name:
                stack[-1] = (name.group(1), arguments(head, opens[0] + 1), at + 1)
        elif c == "}":
            stop = at + 1
            entry = stack.pop() if stack else None
            if entry:
                found.append(entry + (at,))
        elif c == ";":
            stop = at + 1
    return found


def enclosing(code, at):
    return next((f for f in functions(code) if f[2] <= at < f[3]), None)


def parameter_values(name, texts, path, at):
    """The values of a parameter of the reporting function: the literals that every call of
    the function in the sources passes in its place (a declaration is no call)."""
    function = enclosing(texts[path], at)
    if not function:
        return None
    names = [re.search(r"(\w+)\s*(?:\[\s*\])?\s*$", p.split("=")[0]) for p in top_level(function[1])]
    names = [m.group(1) if m else None for m in names]
    if name not in names:
        return None
    found = []
    for text in texts.values():
        for call in re.finditer(r"\b%s\s*\(" % function[0], text):
            before = re.sub(r"(?:\w+\s*::\s*)*$", "", text[:call.start()]).rstrip()
            word = re.search(r"(\w+)$", before)
            if (word and word.group(1) not in ("return", "throw", "else", "case", "do")) or \
                    re.search(r"(?:^|[^-&])[*&>]$", before):
                continue  # the function's declaration or definition
            passed = top_level(arguments(text, call.end()))
            got = values(passed[names.index(name)]) if names.index(name) < len(passed) else None
            if got is None:
                return None
            found += [v for v in got if v not in found]
    return found or None


def tested_values(name, texts, path, at):
    """The literals that the reporting function tests the name against before the site,
    where a return stands between the last test and the site."""
    function = enclosing(texts[path], at)
    if not function:
        return None
    body = texts[path][function[2]:at]
    literal = r'"((?:[^"\\\n]|\\.)*)"'
    tests = list(re.finditer(r"\*?\b%s\s*==\s*%s|%s\s*==\s*\*?\b%s\b" % (name, literal, literal, name), body))
    if not tests or not re.search(r"\breturn\b", body[tests[-1].end():]):
        return None
    return [unescape(t.group(1) if t.group(1) is not None else t.group(2), strip=False) for t in tests]


def sources(root):
    """(path, code without comments) of every source file of the folders read."""
    for folder in FOLDERS:
        for dirpath, _, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if name.endswith(SOURCES):
                    path = os.path.join(dirpath, name)
                    yield os.path.relpath(path, root), strip_comments(open(path, encoding="utf-8").read())


def messages(texts):
    """Every message text of the sources (path: code), with the place of its first site and
    the values of each placeholder (a list, or None where only "..." names it)."""
    # Messages kept in a named constant (kName = "...") count where a site passes them on.
    constants = {m.group(1): first_message(m.group(2))[0][0]
                 for text in texts.values() for m in CONSTANT.finditer(text)}
    found = {}

    def note(message, where, slots):
        slots = slots + [None] * (len(FORMAT.findall(message)) - len(slots))
        if message not in found:
            found[message] = (where, slots)
            return
        # A message given at several sites takes the values of all of them.
        known = found[message][1]
        found[message] = (found[message][0],
                          [None if a is None or b is None else a + [v for v in b if v not in a]
                           for a, b in zip(known, slots)])

    for path, text in texts.items():
        where = lambda at: "%s:%d" % (path, text.count("\n", 0, at) + 1)
        for m in STREAM.finditer(text):
            note(first_message(m.group(1))[0][0], where(m.start()), [])
        for m in BLOCK.finditer(text):
            note(m.group(1).strip(), where(m.start()), [])
        for call in SITE.finditer(text):
            args = arguments(text, call.end())
            named = [(constants[n], []) for n in re.findall(r"\bk[A-Z]\w*", args) if n in constants]
            for message, fills in first_message(args) or named:
                if re.search(r"[A-Za-z]{3}", message):
                    note(message, where(call.start()),
                         [values(fill, (texts, path, call.start())) for fill in fills])
    return found


# A placeholder named as such: "...", perhaps within quotes or signs ("&...;").
SLOT = r"[^\w\s]{0,2}\.\.\.[^\w\s]{0,2}"


def words(text):
    """A text as a search: its words in order, any blanks and line breaks between them."""
    return ((r"\s*" if text[:1].isspace() else "") + r"\s+".join(re.escape(w) for w in text.split()) +
            (r"\s*" if text[-1:].isspace() else ""))


def pattern(message, fill=()):
    """The message as a search in the README, each placeholder "..." or the value that fill
    gives for it."""
    pieces = FORMAT.split(message)
    fill = list(fill) + [None] * (len(pieces) - 1 - len(fill))
    parts = [words(pieces[0])]
    for value, piece in zip(fill, pieces[1:]):
        parts.append(SLOT if value is None else "(?:%s|%s)" % (SLOT, words(value)))
        parts.append(words(piece) or r"\s*")
    return re.compile("".join(parts), re.S)


def named(message, slots, readme_text):
    """Whether the README names the message: with "..." for every placeholder, or for one
    whose values are known, with each of them."""
    known = [k for k, s in enumerate(slots) if s is not None]
    for chosen in itertools.product(*(slots[k] for k in known)):
        fill = [None] * len(slots)
        for k, value in zip(known, chosen):
            fill[k] = value
        if not pattern(message, fill).search(readme_text):
            return False
    return True


def missing(root, readme_text):
    found = messages(dict(sources(root)))
    return found, [(m, w) for m, (w, slots) in found.items() if not named(m, slots, readme_text)]


def self_check():
    """The reader of sites and the naming rule on small pieces of code, so that a fault in
    them cannot leave the test passing with nothing found or everything named."""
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
            got.extend(message for message, _ in first_message(arguments(text, call.end())))
        if got != expected:
            raise AssertionError("reading %r gave %r, not %r" % (code, got, expected))
    # The values of placeholders: which code lets a README name each value instead of "...".
    label = ('bool R::read(std::optional<std::string> kind) {\n int part = -1;\n'
             ' if (*kind == "guard") { part = 1; } else if (*kind == "invariant") { part = 0; }\n'
             ' %s\n errors->handleError("Duplicate %%s label", kind->c_str());\n return false;\n}\n')
    check = ('void C::check(int v, const char* what, int line) {\n'
             ' if (v > 9) throw RuntimeError("Clock %%s at line %%d is out of range", what, line);\n}\n'
             'void C::bound(int b) { check(b, "bound", 1); }\nint C::reset() { C::check(0, %s, 2); return 0; }\n')
    unknown = 'void A::f() { fail("Unknown %%s", "x"); }\nvoid A::g(%s) { fail("Unknown %%s", %s); }\n'
    limit = {"s.cpp": 'void S::f() { throw ProtocolError("Line too long (more than %zu characters)", L::kLimit); }\n'}
    for sources, expected in [
            ({"r.cpp": label % "if (part < 0) return false;"}, [["guard", "invariant"]]),
            ({"r.cpp": label % ""}, [None]),  # nothing leaves for another kind
            ({"r.cpp": 'void R::f(const std::string& kind) {\n if (kind == "a") { g(); }\n'
                       ' else { fail("Unknown kind %s", kind.c_str()); }\n}\n'}, [None]),
            ({"c.cpp": check % '"reset"', "c.h": "class C {\n static void check(int, const char* what, int);\n};\n"},
             [["bound", "reset"], None]),
            ({"c.cpp": check % "name"}, [None, None]),  # one call passes a name
            ({"s.cpp": 'void S::f(long n) {\n snprintf(m, sizeof m, "needs %s%lld bytes",\n'
                       '          n > 9 ? "more than " : "", n);\n}\n'}, [["more than ", ""], None]),
            ({"p.cpp": 'void P::f(const std::string& name) {\n'
                       ' throw ModelLoadError(("Process " + name + " has no initial location").c_str());\n}\n'},
             [None]),
            # One message at two sites takes the values of both, none where one is unknown.
            ({"a.cpp": unknown % ("", '"y"')}, [["x", "y"]]),
            ({"a.cpp": unknown % ("const char* n", "n")}, [None]),
            (dict(limit, **{"l.h": "struct L {\n static constexpr size_t kLimit = 18;\n};\n"}), [["18"]]),
            (dict(limit, **{"l.h": "struct L {\n static constexpr size_t kLimit = 1 << 4;\n};\n"}), [None])]:
        got = [slots for _, slots in messages(sources).values()]
        if got != [expected]:
            raise AssertionError("values in %r: %r, not %r" % (sources, got, [expected]))
    kinds, clocks = [["guard", "invariant"]], "Too many clocks: at most %d are supported"
    for message, slots, text, matches in [
            (clocks, [None], "\"Too many clocks: at most ... are\n  supported\"", True),
            (clocks, [None], "Too many clocks: at most 255 are supported", False),
            ("%s: Unknown command", [None], "`x: Unknown command`", False),
            ("%s: Unknown command", [None], "`...: Unknown command`", True),
            ("Entity reference %s is not supported", [None], 'Entity reference\n"&...;" is not supported', True),
            ("Duplicate %s label", [None], "Duplicate guard label", False),
            ("Duplicate %s label", kinds, "Duplicate guard label", False),
            ("Duplicate %s label", kinds, "Duplicate guard label, Duplicate\ninvariant label", True),
            ("Duplicate %s label", kinds, "Duplicate ... label", True),
            ("Clock %s at line %d is out of range", [["bound", "reset"], None],
             "Clock bound at line ... is out of range, Clock reset at line 3 is out of range", False),
            ("Clock %s at line %d is out of range", [["bound", "reset"], None],
             "Clock bound at line ... is out of range, Clock reset at line ... is out of range", True),
            ("needs %s%lld bytes", [["more than ", ""], None], "needs ... bytes", False),
            ("needs %s%lld bytes", [["more than ", ""], None], "needs ... bytes, needs more than ... bytes", True),
            ("Invalid guard", [], "Invalid guards", True),
            ("Invalid guard", [], "Invalid\nexpression", False)]:
        if named(message, slots, text) != matches:
            raise AssertionError("%r with %r against %r" % (message, slots, text))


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
