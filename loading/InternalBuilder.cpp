/*
 * Gives each process its own InternalExpressionBuilder, which shares this builder's index map,
 * model and System.
 */
#include "loading/InternalBuilder.h"

#include "loading/InternalExpressionBuilder.h"

Ref<ExpressionBuilder> InternalBuilder::makeExpressionBuilder(const KIVO::process_t& process) {
    return Ref<ExpressionBuilder>(
        new InternalExpressionBuilder(process, getIndexMap(), *getDocument(), getSystem()));
}
