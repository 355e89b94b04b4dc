#!/usr/bin/env bash
# Writes the request stream of the session ranges_constant_chain: two documents whose
# declarations open with a chain of 1400 constants, each the one before plus one (N1399 is
# 1400). The first is checked: its ranges, initialiser and index over N1399 are refused at
# their lines. The second loads, and the bound N1399 of its invariant decides both
# queries.
set -eu
# The start of a document, up to the last constant of the chain.
chain() {
  echo '<nta>'
  echo '<declaration>const N0 1;'
  for ((i = 1; i < 1400; ++i)); do echo "const N$i N$((i - 1)) + 1;"; done
}
# The rest of a document after its global declarations: one process P with a clock.
process() {
  cat <<'END'
<template><name>P</name>
<declaration>clock x;</declaration>
<location id="id0"><name>L0</name><label kind="invariant">x &lt;= N1399</label></location>
<init ref="id0"/>
</template>
<system>system P;</system>
</nta>
.
END
}
echo syntaxCheck
chain
cat <<'END'
int[N1399,0] r;
int[0,N1399 - 1] t = N1399;
int a[N1399]; int[0,1] i = a[N1399];</declaration>
END
process
echo newXMLSystem2
chain
echo 'int[N1399,N1399 + 1] s = N1399;</declaration>'
process
cat <<'END'
modelCheck
E<> P.x > 1399
.
modelCheck
E<> P.x > N1399
.
quit
END
