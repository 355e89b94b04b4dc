#ifndef OSTREL_LOADING_PROPERTY_BUILDER_H
#define OSTREL_LOADING_PROPERTY_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/Expression.h"
#include "kivo/semantics/ExpressionBuilder.h"
#include "kivo/semantics/TypeChecker.h"
#include "loading/CommonBuilder.h"
#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/formulas/AbstractTCTLExpression.h"

// Query types as the verifier knows them.
enum QueryType : int32_t {
    queryAlwaysGlobally = 0,   // A[] p
    queryExistsEventually = 1, // E<> p
    queryExistsGlobally = 2,   // E[] p
    queryAlwaysEventually = 3, // A<> p
    queryLeadsTo = 4,          // p --> q
};

// One accepted query.
struct QueryRecord {
    int32_t line = 0;   // the line of the query text the parser reported
    int32_t number = 0; // position in the builder's list, from 0
    int32_t type = 0;   // a QueryType
    // The query's expression; for leads-to a node of kind opLeadsTo over p and q.
    KIVO::expression_t expression;
    // Its formula; for leads-to an OrExpr that only carries the formulas of p and q.
    Ref<AbstractTCTLExpression> formula;
};

// Turns query text into query records: the parser callbacks build each query's expression,
// property() type-checks it in the model's global scope and builds its formula through the
// model builder. Once any query of a text has an error, that query and every later one of
// the same text give no record.
class PropertyBuilder : public KIVO::ExpressionBuilder, public Object {
public:
    // Keeps the model builder (and through it the parsed model) alive.
    explicit PropertyBuilder(Ref<CommonBuilder> builder);
    ~PropertyBuilder() override;
    PropertyBuilder(const PropertyBuilder&) = delete;
    PropertyBuilder& operator=(const PropertyBuilder&) = delete;

    // Clears, then parses the text; 0, or -1 when the parser aborted.
    int32_t parse(const char* text);
    // The whole string by its length. The server refuses a property holding a NUL byte
    // before it gets here.
    int32_t parse(const std::string& text);
    void clear();

    // The scope in which a query's formula is built: no process, but the arguments of the
    // processes whose members the query names, except parameters that two of them bind
    // differently. Types of process-local variables are written with their template's
    // parameters, so ranges and sizes in the query need them.
    static KIVO::process_t queryScope(const KIVO::expression_t& query);
    bool hasErrors() const { return errors.hasErrors(); }
    const KIVO::ErrorHandler& getErrors() const { return errors; }
    KIVO::ErrorHandler& getErrors() { return errors; }
    const std::vector<QueryRecord>& getProperties() const { return properties; }

    void quitRequest() override { quit = true; }
    void property(int32_t kind, int32_t line) override;
    bool inPropertyMode() override { return true; }

private:
    bool quit = false;
    std::vector<QueryRecord> properties;
    Ref<CommonBuilder> builder;
    KIVO::ErrorHandler errors;
    KIVO::TypeChecker checker;
};

#endif
