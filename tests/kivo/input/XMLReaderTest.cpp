/*
 * Tests the XML model reader by feeding it documents and comparing what a recording builder
 * received against expected strings. Each document goes through readXml, which returns an XmlRead
 * holding several results: the builder calls, the structural calls paired with the path current
 * when each ran, the errors and warnings reported, the message when the document is refused as a
 * whole, and whether the error path was cleared afterwards. Parameterised suites cover location
 * and template names, documents refused as a whole, and how a text field joins its character data.
 * Single tests cover label kinds, nails, missing initial states, both syntaxes, builder
 * exceptions, external entities and reading from a file.
 */
#include "XmlRecorder.h"

#include "kivo/input/MalformedDocumentException.h"
#include "kivo/input/ParseEntryPoints.h"
#include "kivo/input/XMLReader.h"
#include "kivo/semantics/TypeException.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace KIVO;

namespace
{
    using Lines = std::vector<std::string>;

    // A document of one template whose body is given; the system line instantiates it.
    std::string withTemplate(const std::string& body)
    {
        // The template is always named P and the system line always reads "system P;", so a
        // document built here that reads cleanly ends with systemProcess(P) documentEnd(). For
        // example, withTemplate("<location id=\"a\"/>") yields
        // "<nta><template><name>P</name><location id=\"a\"/></template><system>system
        // P;</system></nta>".
        return "<nta><template><name>P</name>" + body + "</template><system>system P;</system></nta>";
    }

    // Each structure entry is a callback followed by the path of the element the reader stood on
    // when the callback ran. A location or template is only complete once the next element has
    // been opened, so its callback names that next element. For example, templateBegin(P,1) is
    // reported at /parameter, and the count 1 comes from the single parameter "int a".
    TEST(XMLReader, WalksADocumentAndNamesTheFollowingElementAtEachCallback)
    {
        // The document has one of every item in order: a global declaration, a template with
        // parameter, declaration, urgent and committed locations, init and two edges, then a
        // second template, an instantiation and a system line.
        const char* document = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE nta>
<nta>
  <!-- global part -->
  <declaration>int v; chan c;</declaration>
  <template>
    <name>P</name>
    <parameter>int a</parameter>
    <declaration>clock x;</declaration>
    <location id="id0"><name>idle</name><label kind="invariant">x &lt;= 3</label></location>
    <location id="id1"><urgent/></location>
    <location id="id2"><committed/></location>
    <init ref="id0"/>
    <transition>
      <source ref="id0"/><target ref="id1"/>
      <label kind="guard">x &gt; 1</label>
      <label kind="synchronisation">c!</label>
      <label kind="assignment">x = 0</label>
      <nail x="1" y="2"/>
    </transition>
    <transition><source ref="id1"/><target ref="id2"/></transition>
  </template>
  <template><name>Q</name><location id="q0"/><init ref="q0"/></template>
  <instantiation>R = P(1);</instantiation>
  <system>system R, Q;</system>
</nta>)";
        // A clean read must leave every failure channel empty: no malformed message, a zero result
        // and no errors.
        XmlRead read = readXml(document);
        EXPECT_EQ(read.malformed, "");
        EXPECT_EQ(read.result, 0);
        EXPECT_EQ(read.errors, Lines{});
        // Locations without a name element get "_" followed by their id, as in _id1. The second
        // edge and the end of P both report /nta/template[2], the element read next. documentEnd
        // reports /nta/system because the system is the last item.
        EXPECT_EQ(read.structure,
                  "templateBegin(P,1)@/nta/template[1]/parameter "
                  "locationDecl(idle,1)@/nta/template[1]/location[2] "
                  "locationDecl(_id1,0)@/nta/template[1]/location[3] "
                  "urgentLocation(_id1)@/nta/template[1]/location[3] "
                  // The committed element was the last one read when the location ended.
                  "locationDecl(_id2,0)@/nta/template[1]/location[3]/committed "
                  "committedLocation(_id2)@/nta/template[1]/location[3]/committed "
                  "initialLocation(idle)@/nta/template[1]/init "
                  "transitionDecl(idle,_id1)@/nta/template[1]/transition[2] "
                  "transitionDecl(_id1,_id2)@/nta/template[2] "
                  "templateEnd()@/nta/template[2] "
                  "templateBegin(Q,0)@/nta/template[2]/location[1] "
                  "locationDecl(_q0,0)@/nta/template[2]/init "
                  "initialLocation(_q0)@/nta/template[2]/init "
                  "templateEnd()@/nta/instantiation "
                  "documentEnd()@/nta/system");
        // The labels reach the parser with their parts, between the structural calls.
        EXPECT_NE(read.calls.find("pushIdentifier(x) pushNat(3) pushBinary(21) locationDecl(idle,1)"), std::string::npos)
            << read.calls;
        // An edge's labels reach the builder in document order (guard, then synchronisation, then
        // assignment) and all before transitionDecl, so the builder has them when it declares the
        // edge.
        EXPECT_NE(read.calls.find("pushIdentifier(x) pushNat(1) pushBinary(25) transitionGuard() "
                                  "pushIdentifier(c) transitionSync(1) "
                                  "pushIdentifier(x) pushNat(0) pushAssignment(40) transitionAssign() "
                                  "transitionDecl(idle,_id1)"),
                  std::string::npos)
            << read.calls;
        // The instantiation "R = P(1);" passes one argument, and that count appears as the last
        // value of instanceEnd.
        EXPECT_NE(read.calls.find("instanceEnd(R,P,1)"), std::string::npos) << read.calls;
        // After reading, the reader leaves no current path behind in the error handler.
        EXPECT_TRUE(read.pathCleared);
    }

    // One row of the Names suite: a document and the exact structure string and error list it must
    // produce.
    struct NameCase
    {
        const char* name;
        const char* document;
        const char* structure;
        // Expected in the order reported; each message ends with its path and a position.
        Lines errors;
    };

    // Google Test calls this to print a parameter in failure output, so only the case name is
    // shown instead of the whole document.
    void PrintTo(const NameCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    class Names : public testing::TestWithParam<NameCase>
    {
    };

    // None of these documents is refused as a whole; the whole structure string and the whole
    // error list are compared.
    TEST_P(Names, DeclareLocationsAndTemplates)
    {
        XmlRead read = readXml(GetParam().document);
        EXPECT_EQ(read.malformed, "");
        EXPECT_EQ(read.structure, GetParam().structure);
        EXPECT_EQ(read.errors, GetParam().errors);
    }

    // A name that is refused, whether it is a keyword or an invalid identifier, records one error
    // at the name element. The location is still declared, under "_" plus its id. A template whose
    // name is missing or refused is declared as "-". The word "while" is accepted as a location
    // name. Surrounding white space is trimmed, and a blank name falls back to the id without an
    // error.
    INSTANTIATE_TEST_SUITE_P(
        XMLReader, Names,
        testing::Values(
            NameCase{"NoNameGivesTheId",
                     "<nta><template><name>P</name><location id=\"id7\"/><location id=\"b\"><name>b</name></location>"
                     "<init ref=\"id7\"/><transition><source ref=\"id7\"/><target ref=\"b\"/></transition></template>"
                     "<system>system P;</system></nta>",
                     "templateBegin(P,0)@/nta/template[1]/location[1] locationDecl(_id7,0)@/nta/template[1]/location[2] "
                     "locationDecl(b,0)@/nta/template[1]/init initialLocation(_id7)@/nta/template[1]/init "
                     "transitionDecl(_id7,b)@/nta/system templateEnd()@/nta/system documentEnd()@/nta/system",
                     {}},
            NameCase{"KeywordIsRefused",
                     "<nta><template><name>P</name><location id=\"k\"><name>trans</name></location><init ref=\"k\"/>"
                     "</template><system>system P;</system></nta>",
                     "templateBegin(P,0)@/nta/template[1]/location[1] locationDecl(_k,0)@/nta/template[1]/init "
                     "initialLocation(_k)@/nta/template[1]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {"Keywords are not allowed here @/nta/template[1]/location[1]/name -1:-1--1:-1"}},
            NameCase{"QueryKeywordIsRefused",
                     "<nta><template><name>A</name><location id=\"k\"><name>deadlock</name></location><init ref=\"k\"/>"
                     "</template><system>system A;</system></nta>",
                     "templateBegin(A,0)@/nta/template[1]/location[1] locationDecl(_k,0)@/nta/template[1]/init "
                     "initialLocation(_k)@/nta/template[1]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {"Keywords are not allowed here @/nta/template[1]/location[1]/name -1:-1--1:-1"}},
            NameCase{"NewSyntaxKeywordIsAName",
                     "<nta><template><name>P</name><location id=\"k\"><name>while</name></location><init ref=\"k\"/>"
                     "</template><system>system P;</system></nta>",
                     "templateBegin(P,0)@/nta/template[1]/location[1] locationDecl(while,0)@/nta/template[1]/init "
                     "initialLocation(while)@/nta/template[1]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {}},
            NameCase{"InvalidIdentifier",
                     "<nta><template><name>P</name><location id=\"k\"><name>2x</name></location><init ref=\"k\"/>"
                     "</template><system>system P;</system></nta>",
                     "templateBegin(P,0)@/nta/template[1]/location[1] locationDecl(_k,0)@/nta/template[1]/init "
                     "initialLocation(_k)@/nta/template[1]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {"Invalid identifier @/nta/template[1]/location[1]/name -1:-1--1:-1"}},
            NameCase{"WhiteSpaceIsTrimmed",
                     "<nta><template><name> P </name><location id=\"k\"><name>  p1  </name></location><init ref=\"k\"/>"
                     "</template><system>system P;</system></nta>",
                     "templateBegin(P,0)@/nta/template[1]/location[1] locationDecl(p1,0)@/nta/template[1]/init "
                     "initialLocation(p1)@/nta/template[1]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {}},
            NameCase{"BlankNameGivesTheId",
                     "<nta><template><name>P</name><location id=\"k\"><name>   </name></location><init ref=\"k\"/>"
                     "</template><system>system P;</system></nta>",
                     "templateBegin(P,0)@/nta/template[1]/location[1] locationDecl(_k,0)@/nta/template[1]/init "
                     "initialLocation(_k)@/nta/template[1]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {}},
            NameCase{"TemplateWithoutName",
                     "<nta><template><location id=\"k\"/><init ref=\"k\"/></template><system>system P;</system></nta>",
                     "templateBegin(-,0)@/nta/template[1]/location[1] locationDecl(_k,0)@/nta/template[1]/init "
                     "initialLocation(_k)@/nta/template[1]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {}},
            NameCase{"TemplateWithKeywordName",
                     "<nta><template><name>state</name><location id=\"k\"/><init ref=\"k\"/></template>"
                     "<system>system P;</system></nta>",
                     "templateBegin(-,0)@/nta/template[1]/location[1] locationDecl(_k,0)@/nta/template[1]/init "
                     "initialLocation(_k)@/nta/template[1]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {"Keywords are not allowed here @/nta/template[1]/name -1:-1--1:-1"}},
            NameCase{"IdsSpanTheDocument",
                     // A later location with the same id takes the id over; ids of another
                     // template resolve, and the builder decides what the name means.
                     "<nta><template><name>A</name><location id=\"s\"><name>a</name></location><init ref=\"s\"/></template>"
                     "<template><name>B</name><location id=\"t\"><name>b</name></location><init ref=\"t\"/>"
                     "<transition><source ref=\"s\"/><target ref=\"t\"/></transition></template>"
                     "<template><name>C</name><location id=\"s\"><name>c</name></location><init ref=\"s\"/></template>"
                     "<system>system A;</system></nta>",
                     "templateBegin(A,0)@/nta/template[1]/location[1] locationDecl(a,0)@/nta/template[1]/init "
                     "initialLocation(a)@/nta/template[1]/init templateEnd()@/nta/template[2] "
                     "templateBegin(B,0)@/nta/template[2]/location[1] locationDecl(b,0)@/nta/template[2]/init "
                     "initialLocation(b)@/nta/template[2]/init transitionDecl(a,b)@/nta/template[3] "
                     "templateEnd()@/nta/template[3] "
                     "templateBegin(C,0)@/nta/template[3]/location[1] locationDecl(c,0)@/nta/template[3]/init "
                     "initialLocation(c)@/nta/template[3]/init templateEnd()@/nta/system documentEnd()@/nta/system",
                     {}}));

    // checkIdentifier trims white space at both ends and returns the rest. It accepts a leading
    // letter or underscore followed by letters, digits, "_", "$" or "#", as the accepted and
    // refused texts show. It throws TypeException otherwise.
    TEST(XMLReader, CheckIdentifier)
    {
        EXPECT_EQ(XMLReader::checkIdentifier("  p1  "), "p1");
        EXPECT_EQ(XMLReader::checkIdentifier("\t_a$#9\n"), "_a$#9");
        EXPECT_EQ(XMLReader::checkIdentifier("Z"), "Z");
        // Null, empty and all-blank texts give "Identifier expected". Any other refused text,
        // including one with non-ASCII bytes, gives "Invalid identifier".
        struct Refused
        {
            const char* text;
            const char* message;
        };
        // Each text must throw TypeException. If it returns, ADD_FAILURE marks the test failed. An
        // exception of another type escapes the loop and fails the test as well.
        for (Refused c : {Refused{nullptr, "Identifier expected"}, Refused{"", "Identifier expected"},
                          Refused{" \t\r\n", "Identifier expected"}, Refused{"2x", "Invalid identifier"},
                          Refused{"$a", "Invalid identifier"}, Refused{"a b", "Invalid identifier"},
                          Refused{"a-b", "Invalid identifier"}, Refused{"\xc3\xa9t\xc3\xa9", "Invalid identifier"},
                          Refused{"a\xc3\xa9", "Invalid identifier"}}) {
            try {
                XMLReader::checkIdentifier(c.text);
                // A null text is printed as "null" because streaming a null char pointer is
                // undefined.
                ADD_FAILURE() << (c.text != nullptr ? c.text : "null") << " was accepted";
            } catch (const TypeException& e) {
                EXPECT_STREQ(e.what(), c.message) << (c.text != nullptr ? c.text : "null");
            }
        }
        // isBlank holds for null and for text made only of white space.
        EXPECT_TRUE(XMLReader::isBlank(nullptr));
        EXPECT_TRUE(XMLReader::isBlank(" \n\t"));
        EXPECT_FALSE(XMLReader::isBlank(" x "));
    }

    // The kind attribute is matched exactly. "Invariant" with a capital letter, a label without
    // kind, and an empty invariant all count for nothing. Location a therefore gets 0 invariants
    // and b gets 1 from i2. The edge keeps only its guard g2, while its invariant, select and
    // comments labels leave no call.
    TEST(XMLReader, LabelsCountOnlyForTheirOwnElement)
    {
        // A location takes only invariants and an edge only guards, synchronisations and
        // assignments: other labels are passed over, so that no expression is left on the
        // builder's stack for a later element to take.
        XmlRead read = readXml(withTemplate(
            "<location id=\"a\"><label kind=\"comments\">x</label><label kind=\"guard\">g1</label>"
            "<label kind=\"Invariant\">i0</label><label>i1</label><label kind=\"invariant\"/></location>"
            "<location id=\"b\"><label kind=\"invariant\">i2</label></location>"
            "<init ref=\"a\"/>"
            "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"invariant\">i3</label>"
            "<label kind=\"select\">s</label><label kind=\"comments\">c</label><label kind=\"guard\">g2</label></transition>"));
        EXPECT_EQ(read.errors, Lines{});
        EXPECT_EQ(read.calls,
                  "templateBegin(P,0) locationDecl(_a,0) pushIdentifier(i2) locationDecl(_b,1) initialLocation(_a) "
                  "pushIdentifier(g2) transitionGuard() transitionDecl(_a,_b) templateEnd() "
                  "systemProcess(P) documentEnd()")
            << read.calls;
    }

    // The unfinished invariant "x <" reports a syntax error, and location a is declared with no
    // invariant. The text "x < 2, y" is accepted as b's invariant. Only the start of the first
    // error is compared, since its full wording comes from the expression parser.
    TEST(XMLReader, AnInvariantThatDoesNotParseIsNoInvariant)
    {
        XmlRead read = readXml(withTemplate(
            "<location id=\"a\"><label kind=\"invariant\">x &lt;</label></location>"
            "<location id=\"b\"><label kind=\"invariant\">x &lt; 2, y</label></location><init ref=\"a\"/>"));
        EXPECT_NE(read.structure.find("locationDecl(_a,0)"), std::string::npos) << read.structure;
        EXPECT_NE(read.structure.find("locationDecl(_b,1)"), std::string::npos) << read.structure;
        ASSERT_FALSE(read.errors.empty());
        EXPECT_EQ(read.errors[0].substr(0, 13), "syntax error,") << read.errors[0];
    }

    // The "%s" placeholder in the edge is replaced with the nail elements under test.
    TEST(XMLReader, NailsArePassedOverWithTheirContent)
    {
        std::string edge = "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x</label>%s</transition>";
        auto document = [&](const std::string& nails) {
            std::string body = edge;
            body.replace(body.find("%s"), 2, nails);
            return withTemplate("<location id=\"a\"/><init ref=\"a\"/>" + body);
        };
        // Both documents must produce identical calls. The second has nails holding a guard label,
        // a nested nail and text, and none of that content may reach the builder or add an error.
        XmlRead empty = readXml(document("<nail x=\"1\" y=\"2\"/><nail x=\"3\" y=\"4\"/>"));
        XmlRead full = readXml(document("<nail x=\"1\"><label kind=\"guard\">y</label><nail/>text</nail><nail></nail>"));
        EXPECT_EQ(empty.calls, full.calls);
        EXPECT_EQ(full.errors, Lines{});
        EXPECT_NE(full.calls.find("pushIdentifier(x) transitionGuard() transitionDecl(_a,_a) templateEnd()"),
                  std::string::npos)
            << full.calls;
    }

    // Without an init element, the error names the element read where init was expected, here the
    // edge. The template is still completed and ended.
    TEST(XMLReader, MissingInitialStateIsReportedAndTheTemplateStays)
    {
        XmlRead missing = readXml(withTemplate("<location id=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/></transition>"));
        EXPECT_EQ(missing.errors, (Lines{"Missing initial state @/nta/template[1]/transition[1] -1:-1--1:-1"}));
        EXPECT_EQ(missing.structure,
                  "templateBegin(P,0)@/nta/template[1]/location[1] locationDecl(_a,0)@/nta/template[1]/transition[1] "
                  "transitionDecl(_a,_a)@/nta/system templateEnd()@/nta/system documentEnd()@/nta/system");

        // An init element without a ref is also reported as a missing initial state rather than
        // refusing the document, unlike a source without a ref in the Malformed suite.
        XmlRead noRef = readXml(withTemplate("<location id=\"a\"/><init/>"));
        EXPECT_EQ(noRef.errors, (Lines{"Missing initial state @/nta/template[1]/init -1:-1--1:-1"}));
        EXPECT_NE(noRef.structure.find("templateEnd()"), std::string::npos);
    }

    TEST(XMLReader, ReaderErrorsCarryThePositionLastSetInTheDocument)
    {
        // The position is the last one the parser set, here the declaration's variable.
        XmlRead read = readXml("<nta><declaration>int v;</declaration><template><name>P</name>"
                               "<location id=\"a\"><name>2x</name></location></template><system>system P;</system></nta>");
        // Neither error comes from the declaration's text, yet both carry the range 1:1-1:7 that
        // its parse left. The errors in the Names suite, where no text was parsed before, show
        // -1:-1--1:-1 instead.
        EXPECT_EQ(read.errors, (Lines{"Invalid identifier @/nta/template[1]/location[1]/name 1:1-1:7",
                                      "Missing initial state @/nta/system 1:1-1:7"}));
    }

    // CDATA lets "1 < 2" be written without escaping. The processing instruction and the comments
    // between elements are skipped.
    TEST(XMLReader, CommentsBetweenElementsAndCdataText)
    {
        // Comments and white space between elements change nothing; CDATA is text.
        XmlRead spaced = readXml("<nta>\n <!-- a -->\n <declaration><![CDATA[int v; bool b = 1 < 2;]]></declaration> <!-- b -->\n"
                                 " <?pi x?> <system>\n system P; </system></nta>");
        EXPECT_EQ(spaced.errors, Lines{});
        // The prefix length 38 is "namedType(0,int,0)" (18 characters), one space, and
        // "variableDecl(v,0,0)" (19 characters), so the declaration must be the first thing the
        // builder receives.
        EXPECT_EQ(spaced.calls.substr(0, 38), "namedType(0,int,0) variableDecl(v,0,0)") << spaced.calls;
        EXPECT_NE(spaced.calls.find("pushNat(1) pushNat(2) pushBinary(20) variableDecl(b,0,1)"), std::string::npos)
            << spaced.calls;
        EXPECT_NE(spaced.calls.find("systemProcess(P) documentEnd()"), std::string::npos);
    }

    // An empty instantiation and system are parsed as empty text. The system parser then reports
    // both a syntax error and "'system' expected" at 1:1-1:1, and only documentEnd reaches the
    // builder.
    TEST(XMLReader, EmptyInstantiationAndSystemAreParsedAsEmptyText)
    {
        XmlRead read = readXml("<nta><instantiation/><system/></nta>");
        EXPECT_EQ(read.malformed, "");
        EXPECT_EQ(read.errors,
                  (Lines{"syntax error, unexpected $end, expecting T_CHAN_PRIORITY or T_PROC_PRIORITY or T_SYSTEM @/nta/system 1:1-1:1",
                         "'system' expected @/nta/system 1:1-1:1"}));
        EXPECT_EQ(read.calls, "documentEnd()");
        // White space and comments alone are no text either.
        XmlRead blank = readXml("<nta><instantiation>\n </instantiation><system>\n  <!-- none -->\n</system></nta>");
        EXPECT_EQ(blank.errors, read.errors);
        // Optional items may be left out; the document is read up to the last one present.
        XmlRead bare = readXml("<nta><system>system P;</system></nta>");
        EXPECT_EQ(bare.calls, "systemProcess(P) documentEnd()");
        EXPECT_EQ(bare.errors, Lines{});
    }

    // Reading stops after the system, so an unknown element and an empty template after it neither
    // fail the document nor reach the builder.
    TEST(XMLReader, NothingAfterTheLastItemIsRead)
    {
        XmlRead read = readXml("<nta><system>system P;</system><unknown/><template/></nta>");
        EXPECT_EQ(read.malformed, "");
        EXPECT_EQ(read.calls, "systemProcess(P) documentEnd()");
    }

    // The second argument of readXml selects the syntax. A function declaration is accepted only
    // when it is true; in the other syntax it reports errors and no functionBegin is issued.
    TEST(XMLReader, BothSyntaxes)
    {
        std::string document = "<nta><declaration>int f(int a) { return a + 1; }</declaration><system>system P;</system></nta>";
        XmlRead modern = readXml(document, true);
        EXPECT_EQ(modern.errors, Lines{});
        EXPECT_NE(modern.calls.find("functionBegin(f,1)"), std::string::npos) << modern.calls;
        XmlRead old = readXml(document, false);
        EXPECT_FALSE(old.errors.empty());
        EXPECT_EQ(old.calls.find("functionBegin"), std::string::npos) << old.calls;
    }

    // One row of the Malformed suite. The prefix form is used for XML errors, whose wording after
    // "XML error" is left unchecked.
    struct MalformedCase
    {
        const char* name;
        const char* document;
        const char* malformed;  // reason @path, or a prefix of it ending in "*"
        const char* calls;      // what the builder received before the failure
    };

    void PrintTo(const MalformedCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    class Malformed : public testing::TestWithParam<MalformedCase>
    {
    };

    // Besides the failure message, the row fixes exactly which calls the builder had already
    // received, and the path must be cleared even though reading failed.
    TEST_P(Malformed, FailsAsAWhole)
    {
        const MalformedCase& c = GetParam();
        XmlRead read = readXml(c.document);
        std::string expected = c.malformed;
        // For "XML error*" the star is dropped and the first 9 characters of the actual message
        // are compared.
        if (!expected.empty() && expected.back() == '*') {
            expected.pop_back();
            EXPECT_EQ(read.malformed.substr(0, expected.size()), expected) << read.malformed;
        } else {
            EXPECT_EQ(read.malformed, expected);
        }
        EXPECT_EQ(read.calls, c.calls);
        EXPECT_TRUE(read.pathCleared);
    }

    // A location and the init that refers to it, the least a template needs to avoid "Missing
    // initial state".
    const char* const oneLocation = "<location id=\"a\"/><init ref=\"a\"/>";

    // In RootModel and NamespacedElement the path after "@" is empty because no element had been
    // accepted yet. An empty root fails because the system was still expected. A source without a
    // ref or an unknown reference in a target or init refuses the whole document. So does an
    // element out of its order, such as urgent after committed, a label after a nail, or a
    // location after the init.
    INSTANTIATE_TEST_SUITE_P(
        XMLReader, Malformed,
        testing::Values(
            MalformedCase{"EmptyDocument", "", "XML error*", ""},
            MalformedCase{"NotXml", "nta", "XML error*", ""},
            MalformedCase{"RootModel", "<model><nta/></model>", "Unknown element \"model\" @", ""},
            MalformedCase{"RootTemplate", "<template/>", "Element nta expected @/template[1]", ""},
            MalformedCase{"EmptyRootOnly", "<nta/>", "Unexpected end of document @/nta", ""},
            MalformedCase{"NoSystemAfterTheLastTemplate",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/></template></nta>",
                          // The edges of the template are still being looked for.
                          "Unexpected end of document @/nta",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a)"},
            MalformedCase{"UnknownElementInATemplate",
                          "<nta><template><name>P</name><location id=\"a\"><foo/></location></template><system/></nta>",
                          "Unknown element \"foo\" @/nta/template[1]/location[1]", "templateBegin(P,0)"},
            MalformedCase{"NamespacedElement", "<x:nta xmlns:x=\"u\"><system/></x:nta>", "Unknown element \"x:nta\" @", ""},
            MalformedCase{"UnknownElementInANail",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition><source ref=\"a\"/>"
                          "<target ref=\"a\"/><nail><point/></nail></transition></template><system/></nta>",
                          "Unknown element \"point\" @/nta/template[1]/transition[1]/nail[1]",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a)"},
            MalformedCase{"EdgeWithoutSource",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition><target ref=\"a\"/>"
                          "</transition></template><system/></nta>",
                          "Element source expected @/nta/template[1]/transition[1]/target",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a)"},
            MalformedCase{"EdgeWithLabelBeforeTarget",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition><source ref=\"a\"/>"
                          "<label kind=\"guard\">1</label><target ref=\"a\"/></transition></template><system/></nta>",
                          "Element target expected @/nta/template[1]/transition[1]/label[1]",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a)"},
            MalformedCase{"SourceWithoutRef",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition><source/>"
                          "<target ref=\"a\"/></transition></template><system/></nta>",
                          "Missing location reference @/nta/template[1]/transition[1]/source",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a)"},
            MalformedCase{"TargetWithUnknownRef",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition><source ref=\"a\"/>"
                          "<target ref=\"A\"/></transition></template><system/></nta>",
                          "Unknown location reference \"A\" @/nta/template[1]/transition[1]/target",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a)"},
            MalformedCase{"InitWithUnknownRef",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"b\"/></template><system/></nta>",
                          "Unknown location reference \"b\" @/nta/template[1]/init", "templateBegin(P,0) locationDecl(_a,0)"},
            MalformedCase{"LocationWithoutId",
                          "<nta><template><name>P</name><location><name>a</name></location></template><system/></nta>",
                          "Location without id @/nta/template[1]/location[1]", "templateBegin(P,0)"},
            MalformedCase{"MismatchedEndTag",
                          "<nta><declaration>int v;</declaration><template><name>P</name></nta>", "XML error*", ""},
            MalformedCase{"EndInsideAnItem", "<nta><declaration>int v;</declaration><template><name>P", "XML error*",
                          "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd()"},
            MalformedCase{"UndefinedEntity", "<nta><system>&undefined;</system></nta>", "XML error*", ""},
            // Items out of their order: each would end the reading there and drop the rest.
            MalformedCase{"SecondDeclaration",
                          "<nta><declaration>int v;</declaration><declaration>int w;</declaration><system>system ;</system></nta>",
                          "Element \"declaration\" is not expected here @/nta/declaration",
                          "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd()"},
            MalformedCase{"DeclarationAfterTheTemplates",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/></template>"
                          "<declaration>int v;</declaration><system>system P;</system></nta>",
                          "Element \"declaration\" is not expected here @/nta/declaration",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a) templateEnd()"},
            MalformedCase{"ImportsFirst",
                          "<nta><imports>x</imports><declaration>int v;</declaration><system>system P;</system></nta>",
                          "Element \"imports\" is not expected here @/nta/imports", ""},
            MalformedCase{"SecondInstantiation",
                          "<nta><instantiation>Q = P();</instantiation><instantiation/><system>system Q;</system></nta>",
                          "Element \"instantiation\" is not expected here @/nta/instantiation",
                          "instanceBegin(Q,P) instanceEnd(Q,P,0)"},
            MalformedCase{"LocationAfterTheInit",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/><location id=\"b\"/>"
                          "</template><system>system P;</system></nta>",
                          "Element \"location\" is not expected here @/nta/template[1]/location[2]",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a) templateEnd()"},
            MalformedCase{"DeclarationAfterTheLocations",
                          "<nta><template><name>P</name><location id=\"a\"/><declaration>int v;</declaration>"
                          "<init ref=\"a\"/></template><system>system P;</system></nta>",
                          "Element \"declaration\" is not expected here @/nta/template[1]/declaration",
                          "templateBegin(P,0) locationDecl(_a,0) templateEnd()"},
            MalformedCase{"CommittedBeforeUrgent",
                          "<nta><template><name>P</name><location id=\"a\"><committed/><urgent/></location><init ref=\"a\"/>"
                          "</template><system>system P;</system></nta>",
                          "Element \"urgent\" is not expected here @/nta/template[1]/location[1]/urgent",
                          "templateBegin(P,0) locationDecl(_a,0) committedLocation(_a) templateEnd()"},
            MalformedCase{"LabelAfterTheNails",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition><source ref=\"a\"/>"
                          "<target ref=\"a\"/><nail/><label kind=\"guard\">1</label></transition></template>"
                          "<system>system P;</system></nta>",
                          "Element \"label\" is not expected here @/nta/template[1]/transition[1]/label[1]",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a) transitionDecl(_a,_a) templateEnd()"},
            MalformedCase{"ElementInsideALabel",
                          "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition><source ref=\"a\"/>"
                          "<target ref=\"a\"/><label kind=\"guard\">x<nail/>y</label></transition></template>"
                          "<system>system P;</system></nta>",
                          "Element \"nail\" is not expected here @/nta/template[1]/transition[1]/label[1]/nail[1]",
                          "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a)"},
            MalformedCase{"ElementInsideTheSystem", "<nta><system>system P;<name>Q</name></system></nta>",
                          "Element \"name\" is not expected here @/nta/system/name", ""},
            // Entities are not substituted; a reference would drop the entity's text.
            MalformedCase{"InternalEntityInADeclaration",
                          "<!DOCTYPE nta [<!ENTITY e \"int w;\">]><nta><declaration>int v; &e; int u;</declaration>"
                          "<system>system P;</system></nta>",
                          "Entity reference \"&e;\" is not supported @/nta/declaration", ""},
            MalformedCase{"InternalEntityBetweenElements",
                          "<!DOCTYPE nta [<!ENTITY e \"<declaration>int w;</declaration>\">]><nta>&e;<system>system P;</system></nta>",
                          "Entity reference \"&e;\" is not supported @/nta", ""}));

    // Nothing after the first system is read: not the queries, not the second declaration, not the
    // raw "&amp;", not the second system.
    TEST(XMLReader, AnythingAfterTheSystemIsNotRead)
    {
        XmlRead read = readXml("<nta><system>system P;</system><queries><query/></queries><declaration>int v;"
                               "</declaration>&amp;<system>system Q;</system></nta>");
        EXPECT_EQ(read.malformed, "");
        EXPECT_EQ(read.calls, "systemProcess(P) documentEnd()");
    }

    // One row of the Text suite: declaration content and the calls it must produce, each call
    // followed by a space.
    struct TextCase
    {
        const char* name;
        const char* content;  // of a global declaration
        const char* calls;
    };

    void PrintTo(const TextCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    class Text : public testing::TestWithParam<TextCase>
    {
    };

    // A text field is all of its character data; comments and processing instructions
    // are left out wherever they stand.
    TEST_P(Text, IsAllCharacterData)
    {
        // The content is wrapped in a global declaration followed by a system line. Every row must
        // therefore end with the system's calls and report no error.
        XmlRead read = readXml(std::string("<nta><declaration>") + GetParam().content +
                               "</declaration><system>system P;</system></nta>");
        EXPECT_EQ(read.malformed, "");
        EXPECT_EQ(read.errors, Lines{});
        EXPECT_EQ(read.calls, std::string(GetParam().calls) + "systemProcess(P) documentEnd()");
    }

    // Comments and processing instructions are dropped and the remaining pieces are joined with
    // nothing between them. So "in<!-- -->t" reads as "int", while the space between two comments
    // still separates "int" from "v". The character references &#32; and &#10; become a space and
    // a newline.
    INSTANTIATE_TEST_SUITE_P(
        XMLReader, Text,
        testing::Values(
            TextCase{"OneTextNode", "int v;", "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd() "},
            TextCase{"CommentFirst", "<!-- c -->int v;", "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd() "},
            TextCase{"CommentInside", "int v; <!-- int w; --> int u;",
                     "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd() "
                     "namedType(0,int,0) variableDecl(u,0,0) variableDeclEnd() "},
            TextCase{"JoinsAcrossAComment", "in<!-- -->t v;", "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd() "},
            TextCase{"BlankBetweenComments", "int<!-- a --> <!-- b -->v;",
                     "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd() "},
            TextCase{"InstructionAndCdata", "int v;<?pi data?><![CDATA[int u = 1 < 2;]]>\n  <!-- c -->\n",
                     "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd() "
                     "namedType(0,int,0) pushNat(1) pushNat(2) pushBinary(20) variableDecl(u,0,1) variableDeclEnd() "},
            TextCase{"CharacterReferences", "int&#32;v;&#10;int u;",
                     "namedType(0,int,0) variableDecl(v,0,0) variableDeclEnd() "
                     "namedType(0,int,0) variableDecl(u,0,0) variableDeclEnd() "},
            // White space alone is no text: the declaration is not parsed.
            TextCase{"WhiteSpaceAndCommentsOnly", "\n  <!-- int v; -->\n  <?pi int u;?> ", ""}));

    // The comment sits between the two comparisons. Both comparisons are combined by one more
    // pushBinary before transitionGuard, so the guard was parsed as one expression.
    TEST(XMLReader, ACommentDoesNotCutAGuard)
    {
        XmlRead read = readXml(withTemplate(
            "<location id=\"a\"/><location id=\"b\"/><init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
            "<label kind=\"guard\">v == 0 <!-- and also --> &amp;&amp; v == 1</label></transition>"));
        EXPECT_EQ(read.errors, Lines{});
        EXPECT_NE(read.calls.find("pushIdentifier(v) pushNat(0) pushBinary(22) pushIdentifier(v) pushNat(1) "
                                  "pushBinary(22) pushBinary(10) transitionGuard() transitionDecl(_a,_b)"),
                  std::string::npos)
            << read.calls;
    }

    // A location's guard and synchronisation parse and are ignored with warnings, while its
    // unfinished assignment is a syntax error; the invariant i is kept. On the edge, "x < 2" gives
    // a warning, "x <" an error, and the guard g is kept. Warnings carry the range of their own
    // label text.
    TEST(XMLReader, LabelsOfTheOtherElementAreCheckedAndIgnored)
    {
        // Their syntax errors are errors; a label that parses is ignored with a warning.
        // Neither leaves anything with the builder.
        XmlRead read = readXml(withTemplate(
            "<location id=\"a\"><label kind=\"guard\">x &gt; 1</label><label kind=\"synchronisation\">c ?</label>"
            "<label kind=\"assignment\">x = </label><label kind=\"invariant\">i</label></location>"
            "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
            "<label kind=\"invariant\">x &lt; 2</label><label kind=\"invariant\">x &lt;</label>"
            "<label kind=\"guard\">g</label></transition>"));
        EXPECT_EQ(read.errors,
                  (Lines{"syntax error, unexpected $end @/nta/template[1]/location[1]/label[3] 1:4-1:5",
                         "syntax error, unexpected $end @/nta/template[1]/transition[1]/label[2] 1:3-1:4"}));
        EXPECT_EQ(read.warnings,
                  (Lines{"Label ignored: a location takes only an invariant @/nta/template[1]/location[1]/label[1] 1:1-1:6",
                         "Label ignored: a location takes only an invariant @/nta/template[1]/location[1]/label[2] 1:1-1:4",
                         "Label ignored: an edge takes no invariant @/nta/template[1]/transition[1]/label[1] 1:1-1:6"}));
        EXPECT_EQ(read.calls,
                  "templateBegin(P,0) pushIdentifier(i) locationDecl(_a,1) initialLocation(_a) "
                  "pushIdentifier(g) transitionGuard() transitionDecl(_a,_a) templateEnd() systemProcess(P) documentEnd()");
    }

    // The second invariant, guard and synchronisation are each reported as duplicates. The
    // unfinished second assignment "a2 =" gives both its syntax error and the duplicate error, in
    // that order. Only i1, g1, c and a1 reach the builder.
    TEST(XMLReader, ASecondLabelOfAKindIsRefused)
    {
        // The first label of each kind is the element's; a second is checked and refused,
        // so neither is dropped unseen and nothing of the second reaches the builder.
        XmlRead read = readXml(withTemplate(
            "<location id=\"a\"><label kind=\"invariant\">i1</label><label kind=\"invariant\">i2</label></location>"
            "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
            "<label kind=\"guard\">g1</label><label kind=\"synchronisation\">c!</label><label kind=\"guard\">g2</label>"
            "<label kind=\"assignment\">a1</label><label kind=\"synchronisation\">d?</label>"
            "<label kind=\"assignment\">a2 =</label></transition>"));
        EXPECT_EQ(read.errors, (Lines{"Duplicate invariant label @/nta/template[1]/location[1]/label[2] 1:1-1:3",
                                      "Duplicate guard label @/nta/template[1]/transition[1]/label[3] 1:1-1:3",
                                      "Duplicate synchronisation label @/nta/template[1]/transition[1]/label[5] 1:1-1:3",
                                      "syntax error, unexpected $end @/nta/template[1]/transition[1]/label[6] 1:4-1:5",
                                      "Duplicate assignment label @/nta/template[1]/transition[1]/label[6] 1:4-1:5"}));
        EXPECT_EQ(read.calls,
                  "templateBegin(P,0) pushIdentifier(i1) locationDecl(_a,1) initialLocation(_a) "
                  "pushIdentifier(g1) transitionGuard() pushIdentifier(c) transitionSync(1) "
                  "pushIdentifier(a1) transitionAssign() transitionDecl(_a,_a) templateEnd() systemProcess(P) documentEnd()");
    }

    TEST(XMLReader, ATemplateDeclaresNoProcess)
    {
        // A template's declaration holds what a process body may declare; a process or an
        // update hook there is a syntax error of that declaration, and the template goes on.
        struct Case
        {
            bool newSyntax;
            const char* text;
            const char* error;
        };
        // The error expected for each case is "syntax error, unexpected ", then the token, then
        // this text, then the position. For example, "T_PROCESS 1:8-1:15" becomes "syntax error,
        // unexpected T_PROCESS, expecting T_STRUCT or T_TYPENAME @/nta/template[1]/declaration
        // 1:8-1:15".
        const char* expecting = ", expecting T_STRUCT or T_TYPENAME @/nta/template[1]/declaration ";
        // The process is tried in both syntaxes; the update hooks only in the new one.
        for (Case c : {Case{false, "int v; process Q() { state s; init s; }", "T_PROCESS 1:8-1:15"},
                       Case{true, "int v; process Q() { state s; init s; }", "T_PROCESS 1:8-1:15"},
                       Case{true, "int v; before_update { v = 1 }", "T_BEFORE 1:8-1:21"},
                       Case{true, "int v; after_update { v = 1 }", "T_AFTER 1:8-1:20"}}) {
            XmlRead read = readXml(withTemplate(std::string("<declaration>") + c.text + "</declaration>" + oneLocation),
                                   c.newSyntax);
            ASSERT_FALSE(read.errors.empty()) << c.text;
            std::string error = c.error;
            // The case text holds the token, one space, then the position. It is split at that
            // first space.
            size_t blank = error.find(' ');
            EXPECT_EQ(read.errors[0], "syntax error, unexpected " + error.substr(0, blank) + expecting + error.substr(blank + 1))
                << c.text;
            // No template Q and no update call may reach the builder. The variable v, declared
            // before the refused text, must still be followed by the template's location, init and
            // end.
            EXPECT_EQ(read.calls.find("templateBegin(Q"), std::string::npos) << read.calls;
            EXPECT_EQ(read.calls.find("Update"), std::string::npos) << read.calls;
            EXPECT_NE(read.calls.find("variableDecl(v,0,0) variableDeclEnd() locationDecl(_a,0) initialLocation(_a) "
                                      "templateEnd()"),
                      std::string::npos)
                << read.calls;
        }
        // In the global declaration a process is a template of its own.
        XmlRead global = readXml("<nta><declaration>process Q() { state s; init s; }</declaration>"
                                 "<system>system Q;</system></nta>");
        EXPECT_EQ(global.errors, Lines{});
        EXPECT_EQ(global.structure.substr(0, 13), "templateBegin") << global.structure;
    }

    // The edge has a source but no target. The reader only finds this once the edge and template
    // have closed and the next element, the system, has been read, so the failure names
    // /nta/system.
    TEST(XMLReader, StructuralFailureOfAnEarlyElementAfterCleanText)
    {
        // The failure comes however much was read before it.
        std::string document = withTemplate(std::string(oneLocation) + "<transition><source ref=\"a\"/></transition>");
        XmlRead read = readXml(document);
        EXPECT_EQ(read.malformed, "Element target expected @/nta/system");
    }

    // throwIn names the builder callback that throws; the recorder still lists each call it threw
    // in, and the message of the error it raises is "x". Location a's locationDecl throws, so its
    // committedLocation is never issued. Location b's locationDecl also throws; it runs when the
    // init is read, which gives the second error.
    TEST(XMLReader, BuilderExceptionsGiveUpTheElement)
    {
        // A location whose declaration fails keeps none of its other callbacks.
        XmlRecorder failingLocation;
        failingLocation.throwIn = "locationDecl";
        XmlRead location = readXml(failingLocation, withTemplate("<location id=\"a\"><committed/></location>"
                                                                  "<location id=\"b\"/><init ref=\"a\"/>"));
        EXPECT_EQ(location.calls,
                  "templateBegin(P,0) locationDecl(_a,0) locationDecl(_b,0) initialLocation(_a) templateEnd() "
                  "systemProcess(P) documentEnd()");
        EXPECT_EQ(location.errors, (Lines{"x @/nta/template[1]/location[1]/committed -1:-1--1:-1",
                                          "x @/nta/template[1]/init -1:-1--1:-1"}));

        // A failing template gives up the rest of the template element; reading goes on
        // after it.
        XmlRecorder failingTemplate;
        // Both templateBegin calls throw, P's at its first location and Q's when the system is
        // read. Neither template's remaining callbacks, templateEnd included, are issued, and the
        // document is still read to its end.
        failingTemplate.throwIn = "templateBegin";
        XmlRead templ = readXml(failingTemplate, "<nta><template><name>P</name>" + std::string(oneLocation) +
                                                     "<transition><source ref=\"a\"/><target ref=\"a\"/></transition>"
                                                     "</template><template><name>Q</name></template>"
                                                     "<system>system P;</system></nta>");
        EXPECT_EQ(templ.malformed, "");
        EXPECT_EQ(templ.calls, "templateBegin(P,0) templateBegin(Q,0) systemProcess(P) documentEnd()");
        EXPECT_EQ(templ.errors, (Lines{"x @/nta/template[1]/location[1] -1:-1--1:-1", "x @/nta/system -1:-1--1:-1"}));
        // Also when the failure comes after the reader has left the template.
        failingTemplate.throwIn = "templateEnd";
        XmlRead end = readXml(failingTemplate, "<nta><template><name>P</name>" + std::string(oneLocation) +
                                                   "</template><instantiation>Q = P();</instantiation>"
                                                   "<system>system Q;</system></nta>");
        EXPECT_EQ(end.malformed, "");
        EXPECT_NE(end.calls.find("templateEnd() instanceBegin(Q,P) instanceEnd(Q,P,0) systemProcess(Q)"),
                  std::string::npos)
            << end.calls;

        // A failing edge is left out and the next one read.
        XmlRecorder failingEdge;
        // Both edges' transitionDecl calls throw. The second is reported at /nta/system, the
        // element read after it, and the template still ends normally.
        failingEdge.throwIn = "transitionDecl";
        XmlRead edge = readXml(failingEdge, withTemplate(std::string(oneLocation) +
                                                          "<transition><source ref=\"a\"/><target ref=\"a\"/></transition>"
                                                          "<transition><source ref=\"a\"/><target ref=\"a\"/></transition>"));
        EXPECT_EQ(edge.errors, (Lines{"x @/nta/template[1]/transition[2] -1:-1--1:-1", "x @/nta/system -1:-1--1:-1"}));
        EXPECT_NE(edge.calls.find("templateEnd() systemProcess(P) documentEnd()"), std::string::npos);
    }

    // throwOther makes the recorder throw something other than the exceptions the reader reports.
    // That exception leaves parseXMLBuffer as std::runtime_error, yet the error handler's current
    // path is still reset to null.
    TEST(XMLReader, OtherBuilderExceptionsPassThrough)
    {
        XmlRecorder builder;
        builder.throwIn = "initialLocation";
        builder.throwOther = true;
        ErrorHandler errors;
        std::string document = withTemplate(oneLocation);
        EXPECT_THROW(parseXMLBuffer(document.c_str(), &builder, &errors, false), std::runtime_error);
        EXPECT_EQ(errors.getCurrentPath(), nullptr);
    }

    // A file in the test's temporary directory holds a declaration. The document names it both as
    // the DOCTYPE's external subset and as an external entity, and its text must never reach the
    // builder.
    TEST(XMLReader, LoadsNothingFromOutside)
    {
        std::string file = testing::TempDir() + "xml_reader_entity.txt";
        std::ofstream(file) << "int leaked;";
        std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE nta SYSTEM \"" + file +
                               "\" [\n<!ENTITY ext SYSTEM \"" + file + "\">\n<!ENTITY in \"int inner;\">\n]>\n"
                               "<nta><declaration>&ext;</declaration><instantiation>&in;</instantiation>"
                               "<system>system P;</system></nta>";
        XmlRead read = readXml(document);
        // The external entity in the declaration is refused like an internal one. The internal
        // entity in the instantiation is never reached because reading stops at the first failure.
        EXPECT_EQ(read.malformed, "Entity reference \"&ext;\" is not supported @/nta/declaration");
        EXPECT_EQ(read.calls.find("leaked"), std::string::npos) << read.calls;
        // Nor in an attribute, where internal entities are expanded.
        XmlRead attribute = readXml("<?xml version=\"1.0\"?>\n<!DOCTYPE nta SYSTEM \"" + file + "\" [\n<!ENTITY ext SYSTEM \"" +
                                    file + "\">\n]>\n<nta><template><name>P</name><location id=\"&ext;\"/></template>"
                                    "<system>system P;</system></nta>");
        // The file is removed only after the second read, which also refers to it.
        std::remove(file.c_str());
        EXPECT_EQ(attribute.malformed.substr(0, 9), "XML error") << attribute.malformed;
        EXPECT_EQ(attribute.calls.find("leaked"), std::string::npos) << attribute.calls;
    }

    // parseXMLFile reads a model from a path and returns 0 when it was read, with the builder
    // receiving the same calls as from a buffer.
    TEST(XMLReader, ReadsFiles)
    {
        std::string file = testing::TempDir() + "xml_reader_model.xml";
        std::ofstream(file) << withTemplate(oneLocation);
        XmlRecorder builder;
        ErrorHandler errors;
        EXPECT_EQ(parseXMLFile(file.c_str(), &builder, &errors, false), 0);
        std::remove(file.c_str());
        EXPECT_EQ(builder.joined(), "templateBegin(P,0) locationDecl(_a,0) initialLocation(_a) templateEnd() "
                                    "systemProcess(P) documentEnd()");
        EXPECT_FALSE(errors.hasErrors());

        XmlRecorder none;
        // A path that does not exist returns -1 without reporting an error and without any call to
        // the builder.
        EXPECT_EQ(parseXMLFile((testing::TempDir() + "no/such/model.xml").c_str(), &none, &errors, false), -1);
        EXPECT_EQ(none.joined(), "");
        EXPECT_FALSE(errors.hasErrors());
    }
}
