// Feeds query texts to the modelCheck command of a session that holds one fixed small
// model. The input is split at its "." lines into query texts; each becomes one
// modelCheck request of the same session, so later queries run on the model checker of
// the earlier ones (and reuse its passed list when the option set asks for it). A reply
// of "error" is a normal outcome; an unexpected exception (status 1), a crash, a leak, a
// hang or a sanitizer report is a finding.
//
// The option set of a run is picked from a checksum of the input, so a saved input
// replays under the same options.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "kivo/input/ParseEntryPoints.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "server/Options.h"
#include "server/Server.h"
#include "server/ServerState.h"
#include "tests/fuzz/QuietXml.h"

namespace {

// Integers with ranges, an integer array, a boolean, a global and local clocks, an
// invariant, committed and urgent locations, binary, urgent and broadcast channels.
// Each worker takes at most two rounds, so the zone graph has a few dozen states and
// every query, liveness included, ends within milliseconds.
const char* const kModel = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
  <declaration>const N 2;
int[0,3] a[N];
int[0,2] k;
bool flag;
clock g;
chan go;
urgent chan hurry;
broadcast chan all;
</declaration>
  <template>
    <name>Worker</name>
    <parameter>const id</parameter>
    <declaration>clock x;</declaration>
    <location id="i"><name>idle</name></location>
    <location id="b"><name>busy</name><label kind="invariant">x &lt;= 2</label></location>
    <location id="d"><name>done</name><committed/></location>
    <init ref="i"/>
    <transition>
      <source ref="i"/><target ref="b"/>
      <label kind="guard">a[id] &lt; 2</label>
      <label kind="synchronisation">go!</label>
      <label kind="assignment">x := 0, a[id] := a[id] + 1</label>
    </transition>
    <transition>
      <source ref="b"/><target ref="d"/>
      <label kind="guard">x &gt;= 1</label>
      <label kind="assignment">k := (k + id) % 3</label>
    </transition>
    <transition>
      <source ref="d"/><target ref="i"/>
      <label kind="synchronisation">all!</label>
      <label kind="assignment">flag := not flag</label>
    </transition>
  </template>
  <template>
    <name>Hub</name>
    <location id="w"><name>wait</name></location>
    <location id="t"><name>got</name></location>
    <location id="u"><name>pass</name><urgent/></location>
    <init ref="w"/>
    <transition>
      <source ref="w"/><target ref="t"/>
      <label kind="synchronisation">go?</label>
      <label kind="assignment">g := 0</label>
    </transition>
    <transition>
      <source ref="w"/><target ref="w"/>
      <label kind="synchronisation">all?</label>
    </transition>
    <transition>
      <source ref="t"/><target ref="u"/>
      <label kind="synchronisation">all?</label>
    </transition>
    <transition>
      <source ref="t"/><target ref="w"/>
      <label kind="guard">a[0] + a[1] &gt;= 2</label>
      <label kind="synchronisation">hurry!</label>
    </transition>
    <transition>
      <source ref="u"/><target ref="w"/>
    </transition>
  </template>
  <template>
    <name>Sink</name>
    <location id="s"><name>s0</name></location>
    <location id="r"><name>s1</name></location>
    <init ref="s"/>
    <transition>
      <source ref="s"/><target ref="r"/>
      <label kind="synchronisation">hurry?</label>
    </transition>
    <transition>
      <source ref="r"/><target ref="s"/>
      <label kind="guard">flag</label>
    </transition>
  </template>
  <instantiation>W1 = Worker(0);
W2 = Worker(1);
</instantiation>
  <system>system W1, W2, Hub, Sink;</system>
</nta>
)";

ModelCheckerOptions options(int32_t representation, int32_t order, int32_t trace, int32_t reduction, bool reuse) {
    ModelCheckerOptions o;
    o.representation = representation;
    o.order = order;
    o.trace = trace;
    o.reduction = reduction;
    o.setReuse(reuse);
    return o;
}

// Every representation, both orders, every trace kind and store-flag rule, with and
// without reuse of the passed list: the options a client can set.
const std::array<ModelCheckerOptions, 8> kOptionSets = {
    options(1, 0, 1, 1, false), options(1, 1, 2, 1, true),  options(0, 0, 3, 0, false),
    options(0, 1, 1, 2, true),  options(2, 0, 0, 1, false), options(3, 0, 1, 1, true),
    options(1, 0, 0, 2, true),  options(1, 1, 3, 1, false),
};

void loadModel() {
    fuzz::silenceXmlDiagnostics();
    auto document = std::make_unique<KIVO::TimedAutomataSystem>();
    KIVO::ErrorHandler errors;
    KIVO::parseXMLBuffer(kModel, &errors, document.get(), false);
    if (errors.hasErrors() || !errors.getWarnings().empty()) {
        std::fprintf(stderr, "the fixed model has findings: %s\n",
                     (errors.hasErrors() ? errors.getErrors() : errors.getWarnings()).front().message.c_str());
        std::abort();
    }
    installDocument(document.release());
}

// At most this many query texts per input: enough to chain reuse, and it keeps every
// run short.
constexpr int kMaxQueries = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = (loadModel(), true);
    (void)loaded;

    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += data[i];
    // The first request creates the model checker with these options; it is discarded when
    // the input ends, so that a finding replays from the input alone.
    serverOptions().record = kOptionSets[sum % kOptionSets.size()];
    serverOptions().zoneFormat = static_cast<int>(sum / kOptionSets.size() % 2);

    std::string session;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    std::string query;
    int queries = 0;
    auto request = [&] {
        // An empty text would not end at the next "." line (the reader's first window
        // never does), so it goes as one empty line.
        if (query.empty()) query = "\n";
        if (queries++ < kMaxQueries) session += "modelCheck\n" + query + ".\n";
        query.clear();
    };
    while (std::getline(lines, line)) {
        std::string bare;
        for (char c : line)
            if (c != '\r') bare += c;
        // A "." line ends a query text, as it does in the protocol.
        if (bare == ".")
            request();
        else
            query += line + "\n";
    }
    if (!query.empty() || queries == 0) request();

    std::istringstream in(session);
    std::ostringstream out;
    const int status = runServer(in, out);
    // Gone with the input, which also makes whatever a run leaves allocated a leak of it.
    resetModelChecker();
    if (status != 0) {
        std::fprintf(stderr, "%s", out.str().c_str());
        std::abort();
    }
    return 0;
}
