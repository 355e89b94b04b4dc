/*
 * Gives every builder callback a default, so a builder derived from this one overrides only what
 * its input can hold. The two queries isTypeName and isLocationName answer false and documentEnd
 * does nothing; every other callback throws NotSupportedException. A construct that reaches a
 * builder without the matching override therefore stops with that exception at its first callback
 * instead of being silently dropped. The defaults keep no state and none calls another.
 */
#include "kivo/semantics/AbstractBuilder.h"

#include "kivo/semantics/NotSupportedException.h"

namespace KIVO {

// With this default no name is ever reported as a type name, even one declared through an
// overridden typedefDecl, unless this query is overridden as well.
bool AbstractBuilder::isTypeName(const char*) { return false; }
void AbstractBuilder::namedType(int32_t, const char*, int32_t) { throw NotSupportedException(); }
void AbstractBuilder::structType(int32_t, int32_t) { throw NotSupportedException(); }
// The callbacks that come with an End partner throw separately (structField and structFieldEnd,
// typedefDecl and typedefDeclEnd, the Begin and End of functions, templates and statements), so
// overriding only one half still throws when the other half is reached.
void AbstractBuilder::structField(const char*, int32_t) { throw NotSupportedException(); }
void AbstractBuilder::structFieldEnd() { throw NotSupportedException(); }
void AbstractBuilder::typedefDecl(const char*, int32_t) { throw NotSupportedException(); }
void AbstractBuilder::typedefDeclEnd() { throw NotSupportedException(); }
void AbstractBuilder::variableDecl(const char*, int32_t, bool) { throw NotSupportedException(); }
void AbstractBuilder::variableDeclEnd() { throw NotSupportedException(); }
void AbstractBuilder::initialiserList(int32_t) { throw NotSupportedException(); }
void AbstractBuilder::fieldInitialiser(const char*) { throw NotSupportedException(); }
void AbstractBuilder::progressDecl(bool) { throw NotSupportedException(); }
void AbstractBuilder::parameterDecl(const char*, bool, int32_t) { throw NotSupportedException(); }
void AbstractBuilder::parameterDeclEnd() { throw NotSupportedException(); }
void AbstractBuilder::functionBegin(const char*, int32_t) { throw NotSupportedException(); }
void AbstractBuilder::functionEnd() { throw NotSupportedException(); }
void AbstractBuilder::templateBegin(const char*, int32_t) { throw NotSupportedException(); }
void AbstractBuilder::templateEnd() { throw NotSupportedException(); }
void AbstractBuilder::locationDecl(const char*, bool) { throw NotSupportedException(); }
void AbstractBuilder::committedLocation(const char*) { throw NotSupportedException(); }
void AbstractBuilder::urgentLocation(const char*) { throw NotSupportedException(); }
void AbstractBuilder::initialLocation(const char*) { throw NotSupportedException(); }
void AbstractBuilder::transitionDecl(const char*, const char*) { throw NotSupportedException(); }
void AbstractBuilder::transitionGuard() { throw NotSupportedException(); }
void AbstractBuilder::transitionSync(int32_t) { throw NotSupportedException(); }
void AbstractBuilder::transitionAssign() { throw NotSupportedException(); }
void AbstractBuilder::blockBegin() { throw NotSupportedException(); }
void AbstractBuilder::blockEnd() { throw NotSupportedException(); }
void AbstractBuilder::emptyStatement() { throw NotSupportedException(); }
void AbstractBuilder::forBegin() { throw NotSupportedException(); }
void AbstractBuilder::forEnd() { throw NotSupportedException(); }
void AbstractBuilder::iterationBegin(const char*) { throw NotSupportedException(); }
void AbstractBuilder::iterationEnd(const char*) { throw NotSupportedException(); }
void AbstractBuilder::whileBegin() { throw NotSupportedException(); }
void AbstractBuilder::whileEnd() { throw NotSupportedException(); }
void AbstractBuilder::doWhileBegin() { throw NotSupportedException(); }
void AbstractBuilder::doWhileEnd() { throw NotSupportedException(); }
void AbstractBuilder::ifBegin() { throw NotSupportedException(); }
void AbstractBuilder::ifElse() { throw NotSupportedException(); }
void AbstractBuilder::ifEnd(bool) { throw NotSupportedException(); }
void AbstractBuilder::breakStatement() { throw NotSupportedException(); }
void AbstractBuilder::continueStatement() { throw NotSupportedException(); }
void AbstractBuilder::switchBegin() { throw NotSupportedException(); }
void AbstractBuilder::switchEnd() { throw NotSupportedException(); }
void AbstractBuilder::caseBegin() { throw NotSupportedException(); }
void AbstractBuilder::caseEnd() { throw NotSupportedException(); }
void AbstractBuilder::defaultBegin() { throw NotSupportedException(); }
void AbstractBuilder::defaultEnd() { throw NotSupportedException(); }
void AbstractBuilder::expressionStatement() { throw NotSupportedException(); }
void AbstractBuilder::returnStatement(bool) { throw NotSupportedException(); }
// No push callback receives an operand: pushBinary, pushUnary, pushAssignment and the rest take
// only a kind or a name, so an override that builds expressions needs the operands kept from
// earlier pushes.
void AbstractBuilder::pushFalse() { throw NotSupportedException(); }
void AbstractBuilder::pushTrue() { throw NotSupportedException(); }
void AbstractBuilder::pushIdentifier(const char*) { throw NotSupportedException(); }
void AbstractBuilder::pushNat(int32_t) { throw NotSupportedException(); }
void AbstractBuilder::pushCallee(const char*) { throw NotSupportedException(); }
void AbstractBuilder::pushCall(int32_t) { throw NotSupportedException(); }
void AbstractBuilder::callArgument(int32_t) { throw NotSupportedException(); }
void AbstractBuilder::pushArrayIndex() { throw NotSupportedException(); }
void AbstractBuilder::pushPostIncrement() { throw NotSupportedException(); }
void AbstractBuilder::pushPreIncrement() { throw NotSupportedException(); }
void AbstractBuilder::pushPostDecrement() { throw NotSupportedException(); }
void AbstractBuilder::pushPreDecrement() { throw NotSupportedException(); }
void AbstractBuilder::pushAssignment(int32_t) { throw NotSupportedException(); }
void AbstractBuilder::pushUnary(int32_t) { throw NotSupportedException(); }
void AbstractBuilder::pushBinary(int32_t) { throw NotSupportedException(); }
void AbstractBuilder::pushInlineIf() { throw NotSupportedException(); }
void AbstractBuilder::pushComma() { throw NotSupportedException(); }
void AbstractBuilder::pushDot(const char*) { throw NotSupportedException(); }
void AbstractBuilder::pushDeadlock() { throw NotSupportedException(); }
void AbstractBuilder::instanceBegin(const char*, const char*) { throw NotSupportedException(); }
void AbstractBuilder::instanceEnd(const char*, const char*, int32_t) { throw NotSupportedException(); }
void AbstractBuilder::systemProcess(const char*) { throw NotSupportedException(); }
// The only callback besides the two queries that does not throw, so even a builder that overrides
// nothing finishes a document's end without an exception; an override that needs a final step puts
// it here.
void AbstractBuilder::documentEnd() {}
void AbstractBuilder::property(int32_t, int32_t) { throw NotSupportedException(); }
void AbstractBuilder::beforeUpdateDecl() { throw NotSupportedException(); }
void AbstractBuilder::afterUpdateDecl() { throw NotSupportedException(); }
void AbstractBuilder::priorityFirst(const char*) { throw NotSupportedException(); }
void AbstractBuilder::priorityEqual(const char*) { throw NotSupportedException(); }
void AbstractBuilder::priorityLess(const char*) { throw NotSupportedException(); }

// Like isTypeName, this answers false, so without an override no name is ever taken as a location
// name.
bool AbstractBuilder::isLocationName(const char*) { return false; }

} // namespace KIVO
