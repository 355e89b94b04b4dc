/*
 * Records each builder callback a parser makes as text, so tests can compare whole parses as
 * strings. parseText and parseQueries run the model or query parser over a string with a
 * RecordingBuilder. They then collect the parser's result, the joined call log and each error
 * formatted by describe. Every callback goes through record, which appends "name(arguments)"
 * stamped with the last position given to setPosition. record throws when the callback's name
 * matches throwIn. typedefDecl also fills the type names that isTypeName answers from, so a name
 * counts as a type only after its typedef has been recorded.
 */
#include "RecordingBuilder.h"

#include "kivo/input/Parser.h"
#include "kivo/input/ScanBuffer.h"
#include "kivo/input/Scanner.h"
#include "kivo/semantics/TypeException.h"

#include <stdexcept>

namespace KIVO
{
    std::string describe(const error_t& error)
    {
        return std::to_string(error.fline) + ":" + std::to_string(error.fcolumn) + "-" +
               std::to_string(error.lline) + ":" + std::to_string(error.lcolumn) + " " + error.message;
    }

    namespace
    {
        // Shared by both entry points: run gets the error handler and returns the parser's result,
        // while the builder's calls and the collected errors are read only after run returns.
        template <class Run>
        Parsed parse(RecordingBuilder& builder, const std::string& text, Run run)
        {
            ErrorHandler errors;
            // The result, call log and error lines start out zero or empty, so a parse that
            // records nothing still gives a complete value.
            Parsed parsed{0, "", {}};
            {
                // The scan buffer over the text exists only while run executes; the inner block
                // ends it before the calls are joined.
                ScanBuffer input(text.c_str());
                parsed.result = run(errors);
            }
            // joined covers every call the builder has recorded, so a builder reused across parses
            // brings its earlier calls into this log.
            parsed.calls = builder.joined();
            for (const error_t& error : errors.getErrors()) {
                parsed.errors.push_back(describe(error));
            }
            return parsed;
        }
    }

    Parsed parseText(RecordingBuilder& builder, const std::string& text, bool newSyntax, int32_t part)
    {
        return parse(builder, text, [&](ErrorHandler& errors) {
            return runParser(&builder, &errors, newSyntax, part);
        });
    }

    Parsed parseQueries(RecordingBuilder& builder, const std::string& text)
    {
        return parse(builder, text, [&](ErrorHandler& errors) {
            int32_t result = runPropertyParser(&builder, &errors);
            // The query parse leaves its builder current; nothing may use it later.
            beginScan(nullptr, nullptr, syntaxProperty);
            return result;
        });
    }

    // Joins the call texts with single spaces and no leading or trailing space; for example, two
    // calls give "pushNat(1) pushNat(2)", and no calls give an empty string.
    std::string RecordingBuilder::joined() const
    {
        std::string text;
        for (const Call& call : calls) {
            if (!text.empty()) {
                text += ' ';
            }
            text += call.text;
        }
        return text;
    }

    // Returns the position of the first call whose text starts with prefix, so "pushNat(" finds
    // the first pushNat however many follow. It returns a default position_t when nothing matches,
    // and the very first call when prefix is empty.
    position_t RecordingBuilder::positionOf(const std::string& prefix) const
    {
        for (const Call& call : calls) {
            if (call.text.compare(0, prefix.size(), prefix) == 0) {
                return call.position;
            }
        }
        return position_t{};
    }

    // The call is appended before any throw, so the log ends with the failing call. A name equal
    // to throwIn throws runtime_error when throwOther is set and TypeException otherwise, so a
    // test can make one chosen callback fail with either kind of exception.
    void RecordingBuilder::record(const std::string& name, const std::string& arguments)
    {
        // Each entry is stamped with the position last given to setPosition, which positionOf
        // reads back.
        calls.push_back(Call{name + "(" + arguments + ")", position});
        if (name == throwIn) {
            if (throwOther) {
                throw std::runtime_error("other");
            }
            throw TypeException("x");
        }
    }

    // Errors are not reported through the builder, so the handler passed here is ignored.
    void RecordingBuilder::setErrorHandler(ErrorHandler*)
    {
    }

    void RecordingBuilder::setPosition(const position_t& at)
    {
        position = at;
    }

    // Only names already passed to typedefDecl count as types, so a typedef must be recorded
    // before the parser asks about its name.
    bool RecordingBuilder::isTypeName(const char* name)
    {
        return typeNames.count(name) != 0;
    }

    // Logged as "namedType(prefix,name,ranges)" with both integers in decimal.
    void RecordingBuilder::namedType(int32_t prefix, const char* name, int32_t ranges)
    {
        record("namedType", std::to_string(prefix) + "," + name + "," + std::to_string(ranges));
    }

    void RecordingBuilder::structType(int32_t prefix, int32_t fields)
    {
        record("structType", std::to_string(prefix) + "," + std::to_string(fields));
    }

    void RecordingBuilder::structField(const char* name, int32_t dimensions)
    {
        record("structField", std::string(name) + "," + std::to_string(dimensions));
    }

    void RecordingBuilder::structFieldEnd()
    {
        record("structFieldEnd");
    }

    // The name joins the type names before record runs, so it stays a type name even when this is
    // the callback that throws.
    void RecordingBuilder::typedefDecl(const char* name, int32_t dimensions)
    {
        typeNames.insert(name);
        record("typedefDecl", std::string(name) + "," + std::to_string(dimensions));
    }

    void RecordingBuilder::typedefDeclEnd()
    {
        record("typedefDeclEnd");
    }

    // Booleans are logged as 1 or 0; for example, a with dimensions 2 and an initialiser gives
    // "variableDecl(a,2,1)".
    void RecordingBuilder::variableDecl(const char* name, int32_t dimensions, bool hasInitialiser)
    {
        record("variableDecl", std::string(name) + "," + std::to_string(dimensions) + "," + std::string(hasInitialiser ? "1" : "0"));
    }

    void RecordingBuilder::variableDeclEnd()
    {
        record("variableDeclEnd");
    }

    void RecordingBuilder::initialiserList(int32_t elements)
    {
        record("initialiserList", std::to_string(elements));
    }

    void RecordingBuilder::fieldInitialiser(const char* name)
    {
        record("fieldInitialiser", std::string(name));
    }

    void RecordingBuilder::progressDecl(bool hasGuard)
    {
        record("progressDecl", std::string(hasGuard ? "1" : "0"));
    }

    void RecordingBuilder::parameterDecl(const char* name, bool byReference, int32_t dimensions)
    {
        record("parameterDecl", std::string(name) + "," + std::string(byReference ? "1" : "0") + "," + std::to_string(dimensions));
    }

    void RecordingBuilder::parameterDeclEnd()
    {
        record("parameterDeclEnd");
    }

    void RecordingBuilder::functionBegin(const char* name, int32_t parameters)
    {
        record("functionBegin", std::string(name) + "," + std::to_string(parameters));
    }

    void RecordingBuilder::functionEnd()
    {
        record("functionEnd");
    }

    void RecordingBuilder::templateBegin(const char* name, int32_t parameters)
    {
        record("templateBegin", std::string(name) + "," + std::to_string(parameters));
    }

    void RecordingBuilder::templateEnd()
    {
        record("templateEnd");
    }

    void RecordingBuilder::locationDecl(const char* name, bool hasInvariant)
    {
        record("locationDecl", std::string(name) + "," + std::string(hasInvariant ? "1" : "0"));
    }

    void RecordingBuilder::committedLocation(const char* name)
    {
        record("committedLocation", std::string(name));
    }

    void RecordingBuilder::urgentLocation(const char* name)
    {
        record("urgentLocation", std::string(name));
    }

    void RecordingBuilder::initialLocation(const char* name)
    {
        record("initialLocation", std::string(name));
    }

    // Source and target are joined by a comma, as in "transitionDecl(A,B)".
    void RecordingBuilder::transitionDecl(const char* source, const char* target)
    {
        record("transitionDecl", std::string(source) + "," + target);
    }

    void RecordingBuilder::transitionGuard()
    {
        record("transitionGuard");
    }

    // The direction is logged as its raw integer.
    void RecordingBuilder::transitionSync(int32_t direction)
    {
        record("transitionSync", std::to_string(direction));
    }

    void RecordingBuilder::transitionAssign()
    {
        record("transitionAssign");
    }

    void RecordingBuilder::blockBegin()
    {
        record("blockBegin");
    }

    void RecordingBuilder::blockEnd()
    {
        record("blockEnd");
    }

    void RecordingBuilder::emptyStatement()
    {
        record("emptyStatement");
    }

    void RecordingBuilder::forBegin()
    {
        record("forBegin");
    }

    void RecordingBuilder::forEnd()
    {
        record("forEnd");
    }

    void RecordingBuilder::iterationBegin(const char* name)
    {
        record("iterationBegin", std::string(name));
    }

    void RecordingBuilder::iterationEnd(const char* name)
    {
        record("iterationEnd", std::string(name));
    }

    void RecordingBuilder::whileBegin()
    {
        record("whileBegin");
    }

    void RecordingBuilder::whileEnd()
    {
        record("whileEnd");
    }

    void RecordingBuilder::doWhileBegin()
    {
        record("doWhileBegin");
    }

    void RecordingBuilder::doWhileEnd()
    {
        record("doWhileEnd");
    }

    void RecordingBuilder::ifBegin()
    {
        record("ifBegin");
    }

    void RecordingBuilder::ifElse()
    {
        record("ifElse");
    }

    void RecordingBuilder::ifEnd(bool hasElse)
    {
        record("ifEnd", std::string(hasElse ? "1" : "0"));
    }

    void RecordingBuilder::breakStatement()
    {
        record("breakStatement");
    }

    void RecordingBuilder::continueStatement()
    {
        record("continueStatement");
    }

    void RecordingBuilder::switchBegin()
    {
        record("switchBegin");
    }

    void RecordingBuilder::switchEnd()
    {
        record("switchEnd");
    }

    void RecordingBuilder::caseBegin()
    {
        record("caseBegin");
    }

    void RecordingBuilder::caseEnd()
    {
        record("caseEnd");
    }

    void RecordingBuilder::defaultBegin()
    {
        record("defaultBegin");
    }

    void RecordingBuilder::defaultEnd()
    {
        record("defaultEnd");
    }

    void RecordingBuilder::expressionStatement()
    {
        record("expressionStatement");
    }

    void RecordingBuilder::returnStatement(bool hasValue)
    {
        record("returnStatement", std::string(hasValue ? "1" : "0"));
    }

    void RecordingBuilder::pushFalse()
    {
        record("pushFalse");
    }

    void RecordingBuilder::pushTrue()
    {
        record("pushTrue");
    }

    void RecordingBuilder::pushIdentifier(const char* name)
    {
        record("pushIdentifier", std::string(name));
    }

    // The value is written by std::to_string, so a negative number keeps its sign.
    void RecordingBuilder::pushNat(int32_t value)
    {
        record("pushNat", std::to_string(value));
    }

    void RecordingBuilder::pushCallee(const char* name)
    {
        record("pushCallee", std::string(name));
    }

    void RecordingBuilder::pushCall(int32_t arguments)
    {
        record("pushCall", std::to_string(arguments));
    }

    void RecordingBuilder::callArgument(int32_t before)
    {
        record("callArgument", std::to_string(before));
    }

    void RecordingBuilder::pushArrayIndex()
    {
        record("pushArrayIndex");
    }

    void RecordingBuilder::pushPostIncrement()
    {
        record("pushPostIncrement");
    }

    void RecordingBuilder::pushPreIncrement()
    {
        record("pushPreIncrement");
    }

    void RecordingBuilder::pushPostDecrement()
    {
        record("pushPostDecrement");
    }

    void RecordingBuilder::pushPreDecrement()
    {
        record("pushPreDecrement");
    }

    // The assignment kind, like the unary and binary codes below, is logged as a raw integer, so
    // an expected log must use the parser's numeric codes.
    void RecordingBuilder::pushAssignment(int32_t kind)
    {
        record("pushAssignment", std::to_string(kind));
    }

    void RecordingBuilder::pushUnary(int32_t code)
    {
        record("pushUnary", std::to_string(code));
    }

    void RecordingBuilder::pushBinary(int32_t code)
    {
        record("pushBinary", std::to_string(code));
    }

    void RecordingBuilder::pushInlineIf()
    {
        record("pushInlineIf");
    }

    void RecordingBuilder::pushComma()
    {
        record("pushComma");
    }

    void RecordingBuilder::pushDot(const char* member)
    {
        record("pushDot", std::string(member));
    }

    void RecordingBuilder::pushDeadlock()
    {
        record("pushDeadlock");
    }

    // instanceBegin logs the name and the template; instanceEnd repeats both and adds the argument
    // count, as in "instanceEnd(p,P,3)".
    void RecordingBuilder::instanceBegin(const char* name, const char* templateName)
    {
        record("instanceBegin", std::string(name) + "," + templateName);
    }

    void RecordingBuilder::instanceEnd(const char* name, const char* templateName, int32_t arguments)
    {
        record("instanceEnd", std::string(name) + "," + templateName + "," + std::to_string(arguments));
    }

    void RecordingBuilder::systemProcess(const char* name)
    {
        record("systemProcess", std::string(name));
    }

    void RecordingBuilder::documentEnd()
    {
        record("documentEnd");
    }

    void RecordingBuilder::quitRequest()
    {
        record("quitRequest");
    }

    // Logged as "property(kind,line)", with the kind as its integer code.
    void RecordingBuilder::property(int32_t kind, int32_t line)
    {
        record("property", std::to_string(kind) + "," + std::to_string(line));
    }

    void RecordingBuilder::beforeUpdateDecl()
    {
        record("beforeUpdateDecl");
    }

    void RecordingBuilder::afterUpdateDecl()
    {
        record("afterUpdateDecl");
    }

    // The three priority callbacks differ only in the name they log, so only their order in the
    // log tells them apart.
    void RecordingBuilder::priorityFirst(const char* name)
    {
        record("priorityFirst", std::string(name));
    }

    void RecordingBuilder::priorityEqual(const char* name)
    {
        record("priorityEqual", std::string(name));
    }

    void RecordingBuilder::priorityLess(const char* name)
    {
        record("priorityLess", std::string(name));
    }

}
