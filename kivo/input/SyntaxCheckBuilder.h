// A builder that builds nothing, so that a text can be parsed for its syntax alone.
#pragma once

#include "kivo/semantics/ParserBuilder.h"

namespace KIVO
{
    // Takes every callback and keeps nothing. Type names are those of the builder it
    // stands in for, so the text scans as it would there. Used for labels that no element
    // takes: their syntax errors are recorded, but nothing of them reaches the model.
    class SyntaxCheckBuilder : public ParserBuilder
    {
    public:
        // Only isTypeName uses types. The pointer is not owned and must stay valid while this
        // builder is in use.
        explicit SyntaxCheckBuilder(ParserBuilder* types) : types(types) {}

        // Syntax errors reach the error list through the parser's error hook, so this builder
        // needs no list of its own.
        void setErrorHandler(ErrorHandler*) override {}
        // Positions are dropped because nothing is placed in a model.
        void setPosition(const position_t&) override {}
        bool isTypeName(const char* name) override { return types->isTypeName(name); }

        // Type and declaration callbacks push nothing. Unlike SystemBuilder, there is no type
        // stack here for the matching End callbacks to keep balanced.
        void namedType(int32_t, const char*, int32_t) override {}
        void structType(int32_t, int32_t) override {}
        void structField(const char*, int32_t) override {}
        void structFieldEnd() override {}
        void typedefDecl(const char*, int32_t) override {}
        void typedefDeclEnd() override {}
        void variableDecl(const char*, int32_t, bool) override {}
        void variableDeclEnd() override {}
        void initialiserList(int32_t) override {}
        void fieldInitialiser(const char*) override {}
        void progressDecl(bool) override {}
        void parameterDecl(const char*, bool, int32_t) override {}
        void parameterDeclEnd() override {}
        void functionBegin(const char*, int32_t) override {}
        void functionEnd() override {}
        void templateBegin(const char*, int32_t) override {}
        void templateEnd() override {}
        void locationDecl(const char*, bool) override {}
        void committedLocation(const char*) override {}
        void urgentLocation(const char*) override {}
        void initialLocation(const char*) override {}
        void transitionDecl(const char*, const char*) override {}
        void transitionGuard() override {}
        void transitionSync(int32_t) override {}
        void transitionAssign() override {}
        // Statement callbacks keep no block stack, so an unmatched end in a broken label cannot
        // fail here.
        void blockBegin() override {}
        void blockEnd() override {}
        void emptyStatement() override {}
        void forBegin() override {}
        void forEnd() override {}
        void iterationBegin(const char*) override {}
        void iterationEnd(const char*) override {}
        void whileBegin() override {}
        void whileEnd() override {}
        void doWhileBegin() override {}
        void doWhileEnd() override {}
        void ifBegin() override {}
        void ifElse() override {}
        void ifEnd(bool) override {}
        void breakStatement() override {}
        void continueStatement() override {}
        void switchBegin() override {}
        void switchEnd() override {}
        void caseBegin() override {}
        void caseEnd() override {}
        void defaultBegin() override {}
        void defaultEnd() override {}
        void expressionStatement() override {}
        void returnStatement(bool) override {}
        // Expression callbacks keep no stack. Counts passed to callbacks such as pushCall or
        // initialiserList are therefore never compared with anything.
        void pushFalse() override {}
        void pushTrue() override {}
        void pushIdentifier(const char*) override {}
        void pushNat(int32_t) override {}
        void pushCallee(const char*) override {}
        void pushCall(int32_t) override {}
        void callArgument(int32_t) override {}
        void pushArrayIndex() override {}
        void pushPostIncrement() override {}
        void pushPreIncrement() override {}
        void pushPostDecrement() override {}
        void pushPreDecrement() override {}
        void pushAssignment(int32_t) override {}
        void pushUnary(int32_t) override {}
        void pushBinary(int32_t) override {}
        void pushInlineIf() override {}
        void pushComma() override {}
        void pushDot(const char*) override {}
        void pushDeadlock() override {}
        // Instances and system lines are accepted and dropped; no template lookup takes place.
        void instanceBegin(const char*, const char*) override {}
        void instanceEnd(const char*, const char*, int32_t) override {}
        void systemProcess(const char*) override {}
        void documentEnd() override {}
        void beforeUpdateDecl() override {}
        void afterUpdateDecl() override {}
        // These accept silently, whereas SystemBuilder throws "Priority syntax disabled" for them,
        // so a label checked here records no such error.
        void priorityFirst(const char*) override {}
        void priorityEqual(const char*) override {}
        void priorityLess(const char*) override {}

    private:
        // Not owned; no destructor deletes it.
        ParserBuilder* types;
    };
}
