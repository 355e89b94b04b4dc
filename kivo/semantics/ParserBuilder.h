#ifndef OSTREL_KIVO_SEMANTICS_PARSER_BUILDER_H
#define OSTREL_KIVO_SEMANTICS_PARSER_BUILDER_H

#include <cstdint>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Position.h"

namespace KIVO {

class ErrorHandler;

// The callbacks through which the grammar parser and the XML reader report what they
// recognise, one call per construct, in the order of the text. Expressions are built on
// the builder's stack: the rightmost operand is on top. The order of the operations below
// is part of the interface; add nothing in between.
class ParserBuilder {
public:
    // Prefix codes that the grammar passes to namedType and structType.
    enum PrefixCode : int32_t {
        codeNone = 0,
        codeConst = 1,
        codeUrgent = 2,
        codeBroadcast = 4,
        codeUrgentBroadcast = 6,
        codeMeta = 8,
    };

    virtual ~ParserBuilder() = default;

    virtual void setErrorHandler(ErrorHandler* handler) = 0;
    // Called before every other callback with the span of the construct being reduced.
    virtual void setPosition(const position_t& position) = 0;
    // Asked by the scanner to tell type names from identifiers.
    virtual bool isTypeName(const char* name) = 0;

    // Types and declarations.
    virtual void namedType(int32_t prefix, const char* name, int32_t ranges) = 0;
    virtual void structType(int32_t prefix, int32_t fields) = 0;
    virtual void structField(const char* name, int32_t dimensions) = 0;
    virtual void structFieldEnd() = 0;
    virtual void typedefDecl(const char* name, int32_t dimensions) = 0;
    virtual void typedefDeclEnd() = 0;
    virtual void variableDecl(const char* name, int32_t dimensions, bool hasInitialiser) = 0;
    virtual void variableDeclEnd() = 0;
    virtual void initialiserList(int32_t elements) = 0;
    // name is empty for an unnamed element.
    virtual void fieldInitialiser(const char* name) = 0;
    virtual void progressDecl(bool hasGuard) = 0;
    virtual void parameterDecl(const char* name, bool byReference, int32_t dimensions) = 0;
    virtual void parameterDeclEnd() = 0;
    virtual void functionBegin(const char* name, int32_t parameters) = 0;
    virtual void functionEnd() = 0;

    // Templates, locations and edges.
    virtual void templateBegin(const char* name, int32_t parameters) = 0;
    virtual void templateEnd() = 0;
    virtual void locationDecl(const char* name, bool hasInvariant) = 0;
    virtual void committedLocation(const char* name) = 0;
    virtual void urgentLocation(const char* name) = 0;
    virtual void initialLocation(const char* name) = 0;
    virtual void transitionDecl(const char* source, const char* target) = 0;
    virtual void transitionGuard() = 0;
    // direction: 1 send, 0 receive.
    virtual void transitionSync(int32_t direction) = 0;
    virtual void transitionAssign() = 0;

    // Statements of function bodies.
    virtual void blockBegin() = 0;
    virtual void blockEnd() = 0;
    virtual void emptyStatement() = 0;
    virtual void forBegin() = 0;
    virtual void forEnd() = 0;
    virtual void iterationBegin(const char* name) = 0;
    virtual void iterationEnd(const char* name) = 0;
    virtual void whileBegin() = 0;
    virtual void whileEnd() = 0;
    virtual void doWhileBegin() = 0;
    virtual void doWhileEnd() = 0;
    virtual void ifBegin() = 0;
    virtual void ifElse() = 0;
    virtual void ifEnd(bool hasElse) = 0;
    virtual void breakStatement() = 0;
    virtual void continueStatement() = 0;
    virtual void switchBegin() = 0;
    virtual void switchEnd() = 0;
    virtual void caseBegin() = 0;
    virtual void caseEnd() = 0;
    virtual void defaultBegin() = 0;
    virtual void defaultEnd() = 0;
    virtual void expressionStatement() = 0;
    virtual void returnStatement(bool hasValue) = 0;

    // Expressions.
    virtual void pushFalse() = 0;
    virtual void pushTrue() = 0;
    virtual void pushIdentifier(const char* name) = 0;
    virtual void pushNat(int32_t value) = 0;
    virtual void pushCallee(const char* name) = 0;
    virtual void pushCall(int32_t arguments) = 0;
    virtual void callArgument(int32_t before) = 0;
    virtual void pushArrayIndex() = 0;
    virtual void pushPostIncrement() = 0;
    virtual void pushPreIncrement() = 0;
    virtual void pushPostDecrement() = 0;
    virtual void pushPreDecrement() = 0;
    // kind: an assignment kind 40-50.
    virtual void pushAssignment(int32_t kind) = 0;
    // code: unaryPlus, unaryMinus, opNot or opRate.
    virtual void pushUnary(int32_t code) = 0;
    // code: an operator kind 0-13 or 20-25.
    virtual void pushBinary(int32_t code) = 0;
    virtual void pushInlineIf() = 0;
    virtual void pushComma() = 0;
    virtual void pushDot(const char* member) = 0;
    virtual void pushDeadlock() = 0;

    // Instantiation and the system line.
    virtual void instanceBegin(const char* name, const char* templateName) = 0;
    virtual void instanceEnd(const char* name, const char* templateName, int32_t arguments) = 0;
    virtual void systemProcess(const char* name) = 0;

    // End of a whole file or of an XML document.
    virtual void documentEnd() = 0;

    // Queries.
    virtual void quitRequest() {}
    // kind: a query kind 60-64.
    virtual void property(int32_t kind, int32_t line) {
        (void)kind;
        (void)line;
    }

    virtual void beforeUpdateDecl() = 0;
    virtual void afterUpdateDecl() = 0;

    virtual void priorityFirst(const char* name) = 0;
    virtual void priorityEqual(const char* name) = 0;
    virtual void priorityLess(const char* name) = 0;

    // From the XML reader only: the 0-based place of the element that the next
    // templateBegin, locationDecl or transitionDecl declares, among the elements of its
    // name under its parent (empty ones, which declare nothing, counted).
    virtual void elementPlace(int32_t place) { (void)place; }
};

} // namespace KIVO

#endif
