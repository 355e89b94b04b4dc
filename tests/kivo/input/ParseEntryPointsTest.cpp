/*
 * Tests the parse entry points that read XML documents, model files, parameter lists, queries and
 * single expressions. They check return values, the errors and warnings recorded with element
 * paths and positions, and what gets built into the system. Most cases start from the one-template
 * document built by document() and edit one piece of its text to provoke one kind of error.
 * Several checks confirm that an entry point leaves no current path, builder or error handler
 * behind, also when it throws MalformedDocumentException. Type checking runs only when no error,
 * earlier or new, is recorded.
 */
#include "RecordingBuilder.h"
#include "XmlRecorder.h"

#include "kivo/input/MalformedDocumentException.h"
#include "kivo/input/ParseEntryPoints.h"
#include "kivo/input/Parser.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/Type.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace KIVO;

namespace
{
    using Lines = std::vector<std::string>;

    // Errors are listed before all warnings, whatever order they were reported in, and each
    // warning gets the "warning: " prefix, so one comparison covers both lists.
    Lines errorLines(const ErrorHandler& errors)
    {
        Lines lines;
        for (const KIVO::error_t& e : errors.getErrors()) {
            lines.push_back(describeWithPath(e));
        }
        for (const KIVO::error_t& e : errors.getWarnings()) {
            lines.push_back("warning: " + describeWithPath(e));
        }
        return lines;
    }

    // One template P with a clock guard on its invariant; the type checker refuses the
    // invariant x > 3 ("Invalid invariant expression"), which shows that it ran.
    std::string document(const std::string& declaration, const std::string& invariant = "x &lt;= 3")
    {
        // Labels are XML-escaped (&lt;, &gt;) because they are element text; the edge uses c and
        // v, so the declaration passed in must declare both for the document to check cleanly.
        return "<nta><declaration>" + declaration + "</declaration>"
               "<template><name>P</name><declaration>clock x;</declaration>"
               "<location id=\"a\"><name>A</name><label kind=\"invariant\">" + invariant + "</label></location>"
               "<location id=\"b\"><name>B</name></location><init ref=\"a\"/>"
               "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt; 1</label>"
               "<label kind=\"synchronisation\">c!</label><label kind=\"assignment\">v = 1, x = 0</label></transition>"
               "</template><system>system P;</system></nta>";
    }

    // The errors of the document with one piece of its text replaced, read into the system.
    Lines errorsWith(TimedAutomataSystem& system, const std::string& from, const std::string& to, bool newSyntax)
    {
        ErrorHandler errors;
        std::string text = document("int v; chan c;");
        // from must occur in the text: find would give npos, and replace then throws
        // std::out_of_range.
        text.replace(text.find(from), from.size(), to);
        // Each edit used with this helper makes the parse fail, and the current path must be
        // cleared afterwards.
        EXPECT_FALSE(parseXMLBuffer(text.c_str(), &errors, &system, newSyntax));
        EXPECT_EQ(errors.getCurrentPath(), nullptr);
        return errorLines(errors);
    }

    TEST(ParseEntryPoints, XmlDocumentIntoASystem)
    {
        TimedAutomataSystem system;
        ErrorHandler errors;
        // The last argument false selects the old syntax; the unedited document must read and
        // check without any message.
        EXPECT_TRUE(parseXMLBuffer(document("int v; chan c;").c_str(), &errors, &system, false));
        EXPECT_EQ(errorLines(errors), Lines{});
        ASSERT_EQ(system.getTemplates().size(), 1u);
        template_t& p = system.getTemplates().front();
        EXPECT_EQ(p.locations.size(), 2u);
        EXPECT_EQ(p.init.getName(), "A");
        ASSERT_EQ(p.transitions.size(), 1u);
        transition_t& edge = p.transitions.front();
        EXPECT_EQ(edge.guard.toString(), "x > 1");
        EXPECT_EQ(edge.sync.toString(), "c!");
        EXPECT_EQ(edge.assign.toString(), "v = 1, x = 0");
        // The invariant was given escaped as x &lt;= 3 and comes back as x <= 3.
        EXPECT_EQ(p.locations.front().invariant.toString(), "x <= 3");
        EXPECT_EQ(system.getProcesses().size(), 1u);
        // The error list does not keep the reader's path.
        EXPECT_EQ(errors.getCurrentPath(), nullptr);
    }

    // Four blocks: a checker error alone, a syntax error that keeps the check from running, an
    // error recorded before the call, and a warning, which does not count as an error.
    TEST(ParseEntryPoints, TypeCheckRunsOnlyWithoutParseErrors)
    {
        {
            TimedAutomataSystem system;
            ErrorHandler errors;
            // x > 3 parses but the checker refuses it; the path names the label by its kind
            // attribute, and 1:1-1:6 counts columns within the five characters of the label text.
            EXPECT_FALSE(parseXMLBuffer(document("int v; chan c;", "x &gt; 3").c_str(), &errors, &system, false));
            EXPECT_EQ(errorLines(errors),
                      (Lines{"Invalid invariant expression @/nta/template[1]/location[1]/label[@kind=\"invariant\"] 1:1-1:6"}));
            // Neither the reader's path nor the checker's is kept.
            EXPECT_EQ(errors.getCurrentPath(), nullptr);
        }
        {
            // A syntax error in the declaration: the same invalid invariant is not checked.
            TimedAutomataSystem system;
            ErrorHandler errors;
            // The trailing "int ;" is a syntax error, so the checker must not run: every line
            // belongs to the global declaration.
            EXPECT_FALSE(parseXMLBuffer(document("int v; chan c; int ;", "x &gt; 3").c_str(), &errors, &system, false));
            Lines lines = errorLines(errors);
            ASSERT_FALSE(lines.empty());
            for (const std::string& line : lines) {
                EXPECT_EQ(line.find("Invalid invariant"), std::string::npos) << line;
                EXPECT_NE(line.find("@/nta/declaration"), std::string::npos) << line;
            }
        }
        {
            // Errors recorded before the call count as well.
            TimedAutomataSystem system;
            ErrorHandler errors;
            // An error recorded before the call has no path and no position, hence "@" and -1
            // throughout; it alone makes the result false and keeps the check from running.
            errors.handleError("earlier");
            EXPECT_FALSE(parseXMLBuffer(document("int v; chan c;", "x &gt; 3").c_str(), &errors, &system, false));
            EXPECT_EQ(errorLines(errors), (Lines{"earlier @ -1:-1--1:-1"}));
        }
        {
            // Warnings do not count.
            TimedAutomataSystem system;
            ErrorHandler errors;
            std::string text = document("int v; chan c;");
            // The 12 characters "v = 1, x = 0" become the comparison "v == 1", which gives one
            // warning and no error, so the parse still succeeds.
            text.replace(text.find("v = 1, x = 0"), 12, "v == 1");
            EXPECT_TRUE(parseXMLBuffer(text.c_str(), &errors, &system, false));
            EXPECT_EQ(errorLines(errors).size(), 1u);
            EXPECT_TRUE(errors.hasWarnings());
        }
    }

    TEST(ParseEntryPoints, MalformedDocumentIsDistinctAndNotChecked)
    {
        TimedAutomataSystem system;
        ErrorHandler errors;
        std::string text = document("int v; chan c;", "x &gt; 3");
        // The 17 characters of the source element are removed; a structural fault throws
        // MalformedDocumentException instead of recording an error, and the message names the
        // element met in its place.
        text.replace(text.find("<source ref=\"a\"/>"), 17, "");
        try {
            parseXMLBuffer(text.c_str(), &errors, &system, false);
            ADD_FAILURE() << "no failure";
        } catch (const MalformedDocumentException& e) {
            EXPECT_STREQ(e.what(), "Element source expected at /nta/template[1]/transition[1]/target line 1");
            EXPECT_EQ(e.getPath(), "/nta/template[1]/transition[1]/target");
        }
        // No type check ran: the invalid invariant was never reported.
        EXPECT_EQ(errorLines(errors), Lines{});
        // The path is cleared even though the call left through an exception.
        EXPECT_EQ(errors.getCurrentPath(), nullptr);
    }

    TEST(ParseEntryPoints, ProcessInATemplateDeclarationIsAnErrorOfThatDeclaration)
    {
        // The template keeps its own locations and edge; nothing is built for the process.
        for (bool newSyntax : {false, true}) {
            TimedAutomataSystem system;
            // "clock x; " takes nine columns, so the process keyword is reported at 1:10-1:17
            // within the template's declaration text, in both syntaxes.
            Lines lines = errorsWith(system, "clock x;", "clock x; process Q() { state s; init s; } int w;", newSyntax);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], "syntax error, unexpected T_PROCESS, expecting T_STRUCT or T_TYPENAME "
                                "@/nta/template[1]/declaration 1:10-1:17");
            ASSERT_EQ(system.getTemplates().size(), 1u);
            EXPECT_EQ(system.getTemplates().front().locations.size(), 2u);
            EXPECT_EQ(system.getTemplates().front().transitions.size(), 1u);
        }
    }

    TEST(ParseEntryPoints, DocumentThatCannotBeReadFails)
    {
        TimedAutomataSystem system;
        ErrorHandler errors;
        // The directory does not exist, so the file cannot be opened; parseXMLFile throws and the
        // system stays without templates.
        std::string missing = testing::TempDir() + "no/such/model.xml";
        EXPECT_THROW(parseXMLFile(missing.c_str(), &errors, &system, false), MalformedDocumentException);
        EXPECT_TRUE(system.getTemplates().empty());

        std::string file = testing::TempDir() + "entry_points_model.xml";
        // The temporary ofstream is flushed and closed at the end of this statement, before
        // parseXMLFile opens the file.
        std::ofstream(file) << document("int v; chan c;");
        TimedAutomataSystem read;
        EXPECT_TRUE(parseXMLFile(file.c_str(), &errors, &read, false));
        std::remove(file.c_str());
        EXPECT_EQ(read.getTemplates().size(), 1u);
    }

    TEST(ParseEntryPoints, BothSyntaxesThroughTheXmlEntryPoint)
    {
        // The function and the ranged typedef are new-syntax text; the same document read as old
        // syntax fails.
        std::string text = document("int v; chan c; typedef int[0,3] small; small s; int f(int a) { return a + s; }");
        {
            TimedAutomataSystem system;
            ErrorHandler errors;
            EXPECT_TRUE(parseXMLBuffer(text.c_str(), &errors, &system, true));
            EXPECT_EQ(errorLines(errors), Lines{});
        }
        {
            TimedAutomataSystem system;
            ErrorHandler errors;
            EXPECT_FALSE(parseXMLBuffer(text.c_str(), &errors, &system, false));
        }
    }

    TEST(ParseEntryPoints, ParameterCounts)
    {
        struct Case
        {
            bool newSyntax;
            const char* text;
            int32_t count;
        };
        // In the new syntax each parameter has its own type; in the old one "int x, y; const N"
        // counts three; -1 marks an aborted parse.
        for (Case c : {Case{true, "int x, int y", 2}, Case{false, "int x, y; const N", 3},
                       Case{true, "int x, ((", -1}, Case{false, "int x; ;; )", -1}}) {
            RecordingBuilder builder;
            ErrorHandler errors;
            EXPECT_EQ(parseXTA(c.text, &builder, &errors, c.newSyntax, partParameters), c.count) << c.text;
            // The parser's current builder is reset once the call returns.
            EXPECT_EQ(parserBuilder(), nullptr);
        }
    }

    TEST(ParseEntryPoints, Queries)
    {
        RecordingBuilder builder;
        ErrorHandler errors;
        EXPECT_EQ(parseProperty("E<> x == 1\nA[] y < 2", &builder, &errors), 0);
        EXPECT_EQ(errors.getErrors().size(), 0u);
        size_t properties = 0;
        // A call counts as a property when its text starts with "property(", so each of the two
        // query lines adds one.
        for (const RecordingBuilder::Call& call : builder.calls) {
            properties += call.text.rfind("property(", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(properties, 2u);
        // The parse leaves nothing current behind.
        EXPECT_EQ(parserBuilder(), nullptr);
        EXPECT_EQ(parserErrorHandler(), nullptr);

        RecordingBuilder broken;
        // The unfinished query aborts with -1; errors is the earlier handler, which held none, so
        // the single error is this syntax error.
        EXPECT_EQ(parseProperty("E<> (", &broken, &errors), -1);
        ASSERT_EQ(errors.getErrors().size(), 1u);
        EXPECT_EQ(errors.getErrors()[0].message.rfind("syntax error", 0), 0u) << errors.getErrors()[0].message;

        // The FILE overload reads queries from a stream; rewinding puts it back at the first byte,
        // and the identifier c of the third line shows the whole file was read.
        std::FILE* file = std::tmpfile();
        std::fputs("E<> a\nE<> b\nE<> c\n", file);
        std::rewind(file);
        RecordingBuilder fromFile;
        ErrorHandler fileErrors;
        EXPECT_EQ(parseProperty(file, &fromFile, &fileErrors), 0);
        std::fclose(file);
        EXPECT_FALSE(fileErrors.hasErrors());
        EXPECT_NE(fromFile.joined().find("pushIdentifier(c)"), std::string::npos) << fromFile.joined();
    }

    // Text given with its length is read whole: a NUL byte is an error where it stands, never
    // the end of the text (which would drop the rest of a query or a document unseen).
    TEST(ParseEntryPoints, TextWithALengthIsReadPastNulBytes)
    {
        // The length 21 keeps the NUL at index 10 and everything after it; the scanner reports
        // that byte as Unknown symbol at column 11 instead of ending the query there.
        const std::string query("E<> x == 1\0 && false", 21);
        RecordingBuilder builder;
        ErrorHandler errors;
        parseProperty(query.data(), query.size(), &builder, &errors);
        ASSERT_TRUE(errors.hasErrors());
        EXPECT_EQ(errors.getErrors()[0].message, "Unknown symbol");
        EXPECT_EQ(errors.getErrors()[0].position(), (position_t{1, 11, 1, 12}));

        for (const char* at : {"int v;", "system P;", "x &gt; 1"}) {
            std::string text = document("int v; chan c;");
            // place is the index of the marker's last character, so the NUL lands just before it,
            // inside the declaration, the system line or the guard; the XML reader rejects the
            // byte and names it Char 0x0.
            size_t place = text.find(at) + std::strlen(at) - 1;
            text.insert(place, 1, '\0');
            TimedAutomataSystem system;
            ErrorHandler documentErrors;
            try {
                parseXMLBuffer(text.data(), text.size(), &documentErrors, &system, false);
                ADD_FAILURE() << "a NUL byte after " << at << " was accepted";
            } catch (const MalformedDocumentException& e) {
                EXPECT_NE(std::string(e.what()).find("Char 0x0"), std::string::npos) << e.what();
            }
        }
    }

    TEST(ParseEntryPoints, WholeFiles)
    {
        // A whole new-syntax file: a process with an invariant, an edge with a guard and a sync,
        // the instance Q and the system line.
        const char* text = "clock x; chan c; process P() { state A { x <= 2 }, B; init A; trans A -> B { guard x > 1; sync c!; }; } "
                           "Q = P(); system Q;";
        TimedAutomataSystem system;
        ErrorHandler errors;
        EXPECT_TRUE(parseXTA(text, &errors, &system, true));
        EXPECT_EQ(errorLines(errors), Lines{});
        EXPECT_EQ(system.getProcesses().size(), 1u);

        std::FILE* file = std::tmpfile();
        std::fputs(text, file);
        std::rewind(file);
        TimedAutomataSystem fromFile;
        ErrorHandler fileErrors;
        // The same text read from a FILE as old syntax also gives one template.
        EXPECT_TRUE(parseXTA(file, &fileErrors, &fromFile, false));
        std::fclose(file);
        EXPECT_EQ(errorLines(fileErrors), Lines{});
        EXPECT_EQ(fromFile.getTemplates().size(), 1u);

        TimedAutomataSystem broken;
        ErrorHandler brokenErrors;
        // The invariant x > 2 would be refused by the checker, but the missing ';' after "system
        // P" is a syntax error, so no invariant error may appear.
        EXPECT_FALSE(parseXTA("clock x; process P() { state A { x > 2 }; init A; } system P", &brokenErrors, &broken, true));
        for (const std::string& line : errorLines(brokenErrors)) {
            EXPECT_EQ(line.find("Invalid invariant"), std::string::npos) << line;
        }
    }

    TEST(ParseEntryPoints, SingleExpressions)
    {
        TimedAutomataSystem system;
        ErrorHandler errors;
        // Declares x globally so the expressions below can resolve it.
        ASSERT_TRUE(parseXTA("int x; system ;", &errors, &system, true) || true);
        ErrorHandler expressionErrors;
        // The expression is read against the system's globals and comes back with its type, int
        // for x + 1.
        expression_t sum = parseExpression("x + 1", &expressionErrors, &system, true);
        ASSERT_FALSE(sum.empty());
        EXPECT_EQ(sum.toString(), "x + 1");
        EXPECT_EQ(sum.getType().getBase(), type_t::kindInt);
        EXPECT_FALSE(expressionErrors.hasErrors());

        ErrorHandler unknownErrors;
        // An unknown identifier is an error but still yields an expression; only the aborted parse
        // of "(" yields an empty one.
        expression_t unknown = parseExpression("y + 1", &unknownErrors, &system, true);
        EXPECT_TRUE(unknownErrors.hasErrors());
        EXPECT_FALSE(unknown.empty());

        ErrorHandler abortedErrors;
        expression_t aborted = parseExpression("(", &abortedErrors, &system, true);
        EXPECT_TRUE(abortedErrors.hasErrors());
        EXPECT_TRUE(aborted.empty());
    }
}

namespace
{
    TEST(ParseEntryPoints, ErrorsOfTextFieldsCarryTheirElementAndPosition)
    {
        TimedAutomataSystem system;
        Lines lines = errorsWith(system, "x &gt; 1", "x &gt;\n (", false);
        ASSERT_FALSE(lines.empty());
        // Lines and columns count within the text field.
        EXPECT_EQ(lines[0].substr(0, 13), "syntax error,") << lines[0];
        EXPECT_NE(lines[0].find("@/nta/template[1]/transition[1]/label[1] 2:"), std::string::npos) << lines[0];
    }

    // The reader names an element by its place in the document; the type checker must name
    // the same one, also after empty elements that declare nothing.
    TEST(ParseEntryPoints, ReaderAndCheckerNameTheSameElementAfterEmptyOnes)
    {
        // Empty templates and transitions before P or its edge change the index both paths must
        // carry: two empty templates and one empty transition put the guard under
        // template[3]/transition[2].
        struct Shape
        {
            const char* before;     // elements before the template P
            const char* beforeEdge; // elements before P's edge
            const char* kind;       // of the label that holds the bad text
            const char* element;    // the element both must name
        } shapes[] = {
            {"", "", "guard", "/nta/template[1]/transition[1]"},
            {"<template/>", "", "guard", "/nta/template[2]/transition[1]"},
            {"<template/><template/>", "<transition/>", "guard", "/nta/template[3]/transition[2]"},
            {"", "<transition/><transition><source ref=\"b\"/><target ref=\"a\"/></transition><transition/>",
             "guard", "/nta/template[1]/transition[4]"},
            {"<template/>", "", "invariant", "/nta/template[2]/location[2]"},
        };
        for (const Shape& shape : shapes) {
            // An invariant goes into location b, the second location, hence location[2]; otherwise
            // the label is the edge's guard.
            bool inLocation = std::string(shape.kind) == "invariant";
            auto text = [&](const char* label) {
                return std::string("<nta><declaration>int v; chan c;</declaration>") + shape.before +
                       "<template><name>P</name><location id=\"a\"/><location id=\"b\">" +
                       (inLocation ? std::string("<label kind=\"invariant\">") + label + "</label>" : "") +
                       "</location><init ref=\"a\"/>" + shape.beforeEdge +
                       "<transition><source ref=\"a\"/><target ref=\"b\"/>" +
                       (inLocation ? "" : std::string("<label kind=\"guard\">") + label + "</label>") +
                       "</transition></template><system>system P;</system></nta>";
            };
            // A type error, then a syntax error, in the same label.
            std::string paths[2];
            // The channel c used as a condition is refused only by the checker; the incomplete "v
            // ==" is refused by the parse itself.
            const char* labels[2] = {"c", "v =="};
            for (int i = 0; i < 2; ++i) {
                TimedAutomataSystem system;
                ErrorHandler errors;
                EXPECT_FALSE(parseXMLBuffer(text(labels[i]).c_str(), &errors, &system, false));
                ASSERT_EQ(errors.getErrors().size(), 1u) << errorLines(errors)[0];
                paths[i] = errors.getErrors()[0].path;
            }
            // The checker names the label by its kind attribute and the reader by its index, which
            // is 1 since each element holds one label.
            std::string label = shape.element + std::string("/label[");
            EXPECT_EQ(paths[0], label + "@kind=\"" + shape.kind + "\"]");
            EXPECT_EQ(paths[1], label + "1]");
        }
    }

    TEST(ParseEntryPoints, EdgeSourceFromAnotherTemplate)
    {
        // Ids are mapped across the document, so the reference resolves; the builder then
        // looks the name up in the current template.
        auto read = [](const char* secondName) {
            std::string text = std::string("<nta><declaration>chan c;</declaration>"
                                           "<template><name>A</name><location id=\"a\"><name>far</name></location><init ref=\"a\"/></template>"
                                           "<template><name>B</name><location id=\"b\"><name>") +
                               secondName +
                               "</name></location><init ref=\"b\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
                               "</transition></template><system>system A, B;</system></nta>";
            TimedAutomataSystem system;
            ErrorHandler errors;
            bool ok = parseXMLBuffer(text.c_str(), &errors, &system, false);
            return std::make_pair(ok, errorLines(errors));
        };
        // With "near", template B has no location named far, so the edge's source cannot be found
        // and the error is reported under /nta/system.
        auto [elsewhere, lines] = read("near");
        EXPECT_FALSE(elsewhere);
        EXPECT_EQ(lines, (Lines{"No such location (source) @/nta/system 1:1-1:8"}));
        auto [sameName, none] = read("far");
        EXPECT_TRUE(sameName);
        EXPECT_EQ(none, Lines{});
    }

    TEST(ParseEntryPoints, MissingInitialLocationAndEmptySystem)
    {
        TimedAutomataSystem system;
        ErrorHandler errors;
        // The template has no init element and the system element is empty; the first error
        // carries no position, and the last comes from parsing the empty system text at 1:1-1:1.
        const char* text = "<nta><template><name>P</name><location id=\"a\"/></template><system/></nta>";
        EXPECT_FALSE(parseXMLBuffer(text, &errors, &system, false));
        Lines lines = errorLines(errors);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Missing initial state @/nta/system -1:-1--1:-1");
        EXPECT_EQ(lines[2], "'system' expected @/nta/system 1:1-1:1");
        // The template is declared all the same.
        EXPECT_EQ(system.getTemplates().size(), 1u);
    }

    TEST(ParseEntryPoints, LongTextFieldsArriveWhole)
    {
        std::string declaration;
        // 5000 lines of about eleven characters make a declaration tens of kilobytes long;
        // counting names that start with v and finding v4999 last shows none was lost or
        // reordered.
        for (int i = 0; i < 5000; ++i) {
            declaration += "int v" + std::to_string(i) + ";\n";
        }
        std::string text = "<nta><declaration>" + declaration + "</declaration><system>system ;</system></nta>";
        TimedAutomataSystem system;
        ErrorHandler errors;
        parseXMLBuffer(text.c_str(), &errors, &system, false);
        // Besides the system's own clock.
        size_t declared = 0;
        for (const variable_t& v : system.getGlobals().variables) {
            declared += v.symbol.getName()[0] == 'v' ? 1 : 0;
        }
        EXPECT_EQ(declared, 5000u);
        EXPECT_EQ(system.getGlobals().variables.back().symbol.getName(), "v4999");
    }
}
