#ifndef OSTREL_LOADING_INTERNAL_BUILDER_H
#define OSTREL_LOADING_INTERNAL_BUILDER_H

#include "loading/CommonBuilder.h"

// The model builder of the server: guards, invariants, updates and synchronisations are
// compiled by InternalExpressionBuilder.
class InternalBuilder : public CommonBuilder {
public:
    explicit InternalBuilder(KIVO::TimedAutomataSystem* document) : CommonBuilder(document) {}

    // A new InternalExpressionBuilder over this builder's index map, model and System.
    Ref<ExpressionBuilder> makeExpressionBuilder(const KIVO::process_t& process) override;
};

#endif
