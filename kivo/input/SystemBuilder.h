#ifndef OSTREL_KIVO_INPUT_SYSTEM_BUILDER_H
#define OSTREL_KIVO_INPUT_SYSTEM_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/semantics/ExpressionBuilder.h"
#include "kivo/semantics/Position.h"
#include "kivo/semantics/Scope.h"
#include "kivo/semantics/Type.h"

namespace KIVO {

class BlockStatement;
struct declarations_t;
struct function_t;
struct template_t;

// Turns the callbacks of the grammar parser and of the XML reader into a parsed system.
// Problems are either reported (recorded at the error list's current position, and the
// callback goes on) or thrown as TypeException (the callback ends; the caller records it).
// The builder owns neither the system nor the statements it builds.
class SystemBuilder : public ExpressionBuilder {
public:
    // The range an int gets when a variable, a field or a value parameter declares none.
    static constexpr int32_t defaultLower = -32767;
    static constexpr int32_t defaultUpper = 32767;

    explicit SystemBuilder(TimedAutomataSystem* system);
    ~SystemBuilder() override;
    SystemBuilder(const SystemBuilder&) = delete;
    SystemBuilder& operator=(const SystemBuilder&) = delete;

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
    void pushCallee(const char* name) override;
    void instanceBegin(const char* name, const char* templateName) override;
    void instanceEnd(const char* name, const char* templateName, int32_t arguments) override;
    void systemProcess(const char* name) override;
    void documentEnd() override;
    void beforeUpdateDecl() override;
    void afterUpdateDecl() override;
    void priorityFirst(const char* name) override;
    void priorityEqual(const char* name) override;
    void priorityLess(const char* name) override;
    void elementPlace(int32_t place) override;

    // The grammar's prefix code applied to a type; an impossible combination is reported
    // as "Invalid prefix" and the type comes back unchanged.
    type_t applyPrefix(int32_t code, type_t type);
    // Wraps the type in one array level per dimension, taking the sizes from the stack.
    type_t makeArrayType(type_t type, int32_t dimensions);
    static type_t stripArrays(type_t type);
    declarations_t& currentDeclarations();

    // For tests: the open types and the recorded label positions.
    size_t typeStackSize() const { return typeStack.size(); }

private:
    struct TypeEntry {
        type_t type;
        std::string name; // empty for an entry without name
        position_t position; // where the entry was made; tells structures apart
    };

    type_t& topType();
    void popType();
    type_t withDefaultRange(const type_t& type) const;
    BlockStatement* topBlock();
    // Appends the top block to the one below and answers it.
    BlockStatement* closeBlock();
    // Pops an expression when the stack has one, else answers the empty expression (some
    // error productions of the grammar reach a callback without its expression).
    expression_t popOrEmpty();
    void closeFunction();
    void discardLabels();
    symbol_t resolveLocation(const char* name);
    // The place given by elementPlace, once; -1 when none was given since.
    int32_t takePlace();

    std::vector<TypeEntry> typeStack;
    scope_t parameters;
    function_t* currentFunction = nullptr;
    template_t* currentTemplate = nullptr;
    // The body at the bottom, then the open nested blocks. Entries above the body are not
    // yet owned by any statement, so closing the function deletes them.
    std::vector<BlockStatement*> blockStack;
    int32_t guardPosition = -1;
    int32_t syncPosition = -1;
    int32_t assignPosition = -1;
    int32_t nextPlace = -1;
};

} // namespace KIVO

#endif
