// Model text read into a checked parsed system and flattened into the runtime model, for
// the tests of model loading. The global tables are cleared on entry and on exit.
#ifndef OSTREL_TESTS_LOADING_PARSED_MODEL_H
#define OSTREL_TESTS_LOADING_PARSED_MODEL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/input/ParseEntryPoints.h"
#include "kivo/input/Parser.h"
#include "kivo/input/ScanBuffer.h"
#include "kivo/input/SystemBuilder.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/TypeChecker.h"
#include "loading/InternalBuilder.h"
#include "model/runtime/ClockAssign.h"
#include "model/runtime/System.h"
#include "model/tables/ChannelInfo.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"

inline void clearLoadingTables() {
    ClockInfo::clear();
    IntegerInfo::clear();
    ChannelInfo::clear();
    ConstantInfo::clear();
    ClockAssign::clearNonZeroReset();
}

struct ParsedModel {
    KIVO::TimedAutomataSystem document;
    KIVO::ErrorHandler errors;
    Ref<InternalBuilder> builder;

    // Parses the whole text (new syntax unless told otherwise) and type-checks it unless
    // told not to (for models the checker would refuse).
    explicit ParsedModel(const std::string& text, bool newSyntax = true, bool typeCheck = true) {
        clearLoadingTables();
        KIVO::SystemBuilder parser(&document);
        {
            KIVO::ScanBuffer buffer(text.c_str());
            KIVO::runParser(&parser, &errors, newSyntax, KIVO::partFile);
        }
        if (typeCheck && !errors.hasErrors()) {
            KIVO::TypeChecker checker(&document, &errors);
            document.accept(checker);
        }
        builder = new InternalBuilder(&document);
    }
    // Reads an XML document in the old syntax, as the server does.
    struct Xml {};
    ParsedModel(const std::string& document, Xml) {
        clearLoadingTables();
        KIVO::parseXMLBuffer(document.c_str(), &errors, &this->document, false);
        builder = new InternalBuilder(&this->document);
    }
    ~ParsedModel() { clearLoadingTables(); }

    std::vector<std::string> errorLines() const {
        std::vector<std::string> lines;
        for (const auto& e : errors.getErrors()) {
            lines.push_back(e.message + " " + std::to_string(e.fline) + ":" + std::to_string(e.fcolumn));
        }
        return lines;
    }

    // Flattens; the text must have parsed and checked without error.
    Ref<System> build(int spareClocks = 0) {
        EXPECT_EQ(errorLines(), std::vector<std::string>{});
        return builder->build(spareClocks);
    }

    KIVO::process_t& process(int i) {
        auto it = document.getProcesses().begin();
        std::advance(it, i);
        return *it;
    }
};

#endif
