// A builder that records every callback of the grammar parser as text.
#pragma once

#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/ParserBuilder.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace KIVO
{
    // Stands in for the real builder in parser and scanner tests. The scanner asks it through
    // isTypeName whether a word is a type name, so the contents of typeNames decide whether a word
    // comes back as T_TYPENAME or as T_ID.
    class RecordingBuilder : public ParserBuilder
    {
    public:
        // One callback: "name(arguments)" and the position set before it.
        struct Call
        {
            // The callback's name with its arguments written out in parentheses, which is what
            // joined concatenates and positionOf matches by prefix.
            std::string text;
            // Copied from the builder's current position when the call is recorded, so it belongs
            // to the call and not to whatever setPosition receives later.
            position_t position;
        };

        // Grows in the order the callbacks arrive; joined and positionOf only read it, so a test
        // may also inspect or clear it directly.
        std::vector<Call> calls;
        // Answers of isTypeName; typedefDecl adds the names it declares.
        std::set<std::string> typeNames{"int", "bool", "chan", "clock", "void"};
        // A callback of this name throws TypeException "x" after being recorded, or
        // std::runtime_error when throwOther is set.
        std::string throwIn;
        // Takes effect only together with a matching throwIn: it selects which kind of exception
        // is thrown, not whether one is thrown at all.
        bool throwOther = false;

        // The recorded calls separated by blanks.
        std::string joined() const;
        // The position set before the first call whose text starts with prefix.
        position_t positionOf(const std::string& prefix) const;

        void setErrorHandler(ErrorHandler* handler) override;
        // Stores the span that the calls recorded after it will carry, as the position of Call
        // describes.
        void setPosition(const position_t& position) override;
        // Answers from typeNames. ScannerTest adds a 70-byte word to typeNames and still gets
        // T_TYPENAME, so the scanner asks with the whole word and not with the 63-byte value it
        // keeps.
        bool isTypeName(const char* name) override;
        void namedType(int32_t prefix, const char* name, int32_t ranges) override;
        void structType(int32_t prefix, int32_t fields) override;
        void structField(const char* name, int32_t dimensions) override;
        void structFieldEnd() override;
        void typedefDecl(const char* name, int32_t dimensions) override;
        void typedefDeclEnd() override;
        void variableDecl(const char* name, int32_t dimensions, bool hasInitialiser) override;
        void variableDeclEnd() override;
        void initialiserList(int32_t elements) override;
        void fieldInitialiser(const char* name) override;
        void progressDecl(bool hasGuard) override;
        void parameterDecl(const char* name, bool byReference, int32_t dimensions) override;
        void parameterDeclEnd() override;
        void functionBegin(const char* name, int32_t parameters) override;
        void functionEnd() override;
        void templateBegin(const char* name, int32_t parameters) override;
        void templateEnd() override;
        void locationDecl(const char* name, bool hasInvariant) override;
        void committedLocation(const char* name) override;
        void urgentLocation(const char* name) override;
        void initialLocation(const char* name) override;
        void transitionDecl(const char* source, const char* target) override;
        void transitionGuard() override;
        void transitionSync(int32_t direction) override;
        void transitionAssign() override;
        void blockBegin() override;
        void blockEnd() override;
        void emptyStatement() override;
        void forBegin() override;
        void forEnd() override;
        void iterationBegin(const char* name) override;
        void iterationEnd(const char* name) override;
        void whileBegin() override;
        void whileEnd() override;
        void doWhileBegin() override;
        void doWhileEnd() override;
        void ifBegin() override;
        void ifElse() override;
        void ifEnd(bool hasElse) override;
        void breakStatement() override;
        void continueStatement() override;
        void switchBegin() override;
        void switchEnd() override;
        void caseBegin() override;
        void caseEnd() override;
        void defaultBegin() override;
        void defaultEnd() override;
        void expressionStatement() override;
        void returnStatement(bool hasValue) override;
        void pushFalse() override;
        void pushTrue() override;
        void pushIdentifier(const char* name) override;
        void pushNat(int32_t value) override;
        void pushCallee(const char* name) override;
        void pushCall(int32_t arguments) override;
        void callArgument(int32_t before) override;
        void pushArrayIndex() override;
        void pushPostIncrement() override;
        void pushPreIncrement() override;
        void pushPostDecrement() override;
        void pushPreDecrement() override;
        void pushAssignment(int32_t kind) override;
        void pushUnary(int32_t code) override;
        void pushBinary(int32_t code) override;
        void pushInlineIf() override;
        void pushComma() override;
        void pushDot(const char* member) override;
        void pushDeadlock() override;
        void instanceBegin(const char* name, const char* templateName) override;
        void instanceEnd(const char* name, const char* templateName, int32_t arguments) override;
        void systemProcess(const char* name) override;
        void documentEnd() override;
        void quitRequest() override;
        void property(int32_t kind, int32_t line) override;
        void beforeUpdateDecl() override;
        void afterUpdateDecl() override;
        void priorityFirst(const char* name) override;
        void priorityEqual(const char* name) override;
        void priorityLess(const char* name) override;

    private:
        // Appends one Call built from the callback name and its written-out arguments, paired with
        // the current position; the empty default serves the callbacks that take no arguments.
        void record(const std::string& name, const std::string& arguments = "");

        // The span last passed to setPosition, copied into the Calls that record appends.
        position_t position;
    };

    // An error record as "first line:first column-last line:last column message".
    std::string describe(const error_t& error);

    // What parseText and parseQueries hand back, so a test can compare the parse result, the
    // callback trace and the error texts in one value.
    struct Parsed
    {
        // The value the parse returned.
        int32_t result;
        // The recorded calls as a single string.
        std::string calls;
        // One entry per reported error, in the text form that describe produces.
        std::vector<std::string> errors;
    };

    // Parses text as one part of model text, or as queries, with the builder.
    Parsed parseText(RecordingBuilder& builder, const std::string& text, bool newSyntax, int32_t part);
    // Unlike parseText it takes no syntax flag and no part, since the text is read as queries.
    Parsed parseQueries(RecordingBuilder& builder, const std::string& text);
}
