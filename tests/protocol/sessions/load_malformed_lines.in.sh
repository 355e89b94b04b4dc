#!/usr/bin/env bash
# Writes the request stream of the session load_malformed_lines. Each malformed document
# must be reported at the line of the element where reading stopped, not at the line the
# parser has read ahead to (here the document's end). The last one puts an unknown element
# on line 70001, after 69997 blank lines: beyond 65535, where node line numbers stop
# counting unless the parser is told to keep them.
set -eu
cat <<'END'
newXMLSystem2
<nta>
<foo/>
<declaration>int v;</declaration>
<system>system P;</system>
</nta>
.
syntaxCheck
<nta><template><name>P</name><location id="a"/>

<init ref="b"/>
</template>
<system>system P;</system>
</nta>
.
newXMLSystem2
<nta>
<declaration>int v;</declaration>
<template><name>P</name><location id="a"/><init ref="a"/></template>
<declaration>int w;</declaration>
<system>system P;</system>
</nta>
.
newXMLSystem2
<nta>

<declaration>int v;</declaratio>
<system>system P;</system>
</nta>
.
syntaxCheck
<nta>
<declaration>int v;</declaration>
END
for ((i = 0; i < 69997; ++i)); do echo; done
cat <<'END'
<bar/>
<system>system P;</system>
</nta>
.
version
END
