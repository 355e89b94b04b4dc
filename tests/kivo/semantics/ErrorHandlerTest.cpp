/*
 * Checks that ErrorHandler stamps each error or warning with the position and path current when it
 * is made, formats messages printf-style and cuts them to 255 characters, and prints each record
 * as one line. TypeException is checked for the same formatting and cutting. FixedPath returns
 * text that the test changes between records, which shows when the path is read.
 */
#include "kivo/semantics/ErrorHandler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kivo/semantics/AbstractBuilder.h"
#include "kivo/semantics/NotSupportedException.h"
#include "kivo/semantics/TypeException.h"

namespace KIVO {
namespace {

// An XPath whose get() returns whatever text holds at the moment of the call.
class FixedPath : public XPath {
public:
    std::string text;
    std::string get() const override { return text; }
};

TEST(ErrorHandlerTest, RecordsShareThePositionUntilANewOneIsSet) {
    ErrorHandler h;
    // This one position covers all three records below, until the next setCurrentPosition replaces
    // it.
    h.setCurrentPosition(3, 5, 3, 9);
    h.handleError("first %d", 1);
    h.handleWarning("%s", "second");
    h.handleError("third");
    h.setCurrentPosition(position_t{4, 1, 4, 2});
    h.handleError("fourth");
    ASSERT_EQ(h.getErrors().size(), 3u);
    ASSERT_EQ(h.getWarnings().size(), 1u);
    EXPECT_EQ(h.getErrors()[0].message, "first 1");
    EXPECT_EQ(h.getErrors()[1].position(), (position_t{3, 5, 3, 9}));
    EXPECT_EQ(h.getWarnings()[0].position(), (position_t{3, 5, 3, 9}));
    EXPECT_EQ(h.getErrors()[2].position(), (position_t{4, 1, 4, 2}));
    EXPECT_TRUE(h.hasErrors());
    EXPECT_TRUE(h.hasWarnings());
    h.clear();
    EXPECT_FALSE(h.hasErrors());
    EXPECT_FALSE(h.hasWarnings());
}

TEST(ErrorHandlerTest, PathIsTakenWhenTheRecordIsMade) {
    ErrorHandler h;
    h.setCurrentPosition(1, 1, 1, 2);
    // No path has been set yet, so this record's path is empty.
    h.handleError("no path");
    FixedPath p;
    p.text = "/nta/declaration";
    // Setting a path also resets the position to -1 in every field, as the second record shows.
    h.setCurrentPath(&p);
    h.handleError("reset position");
    // The third record still sees this new text, because the path text is fetched through get()
    // when a record is made.
    p.text = "/nta/template[1]";
    h.setCurrentPosition(2, 3, 2, 4);
    h.handleError("later");
    const auto& e = h.getErrors();
    EXPECT_EQ(e[0].path, "");
    EXPECT_EQ(e[0].position(), (position_t{1, 1, 1, 2}));
    EXPECT_EQ(e[1].path, "/nta/declaration");
    EXPECT_EQ(e[1].position(), (position_t{-1, -1, -1, -1}));
    EXPECT_EQ(e[2].path, "/nta/template[1]");
}

TEST(ErrorHandlerTest, LongMessagesAreCutTo255Characters) {
    ErrorHandler h;
    std::string longText(400, 'x');
    h.handleError("%s", longText.c_str());
    EXPECT_EQ(h.getErrors()[0].message, std::string(255, 'x'));
    // Client text passed as an argument is never interpreted as a format.
    h.handleError("%s", "%d%s%n");
    EXPECT_EQ(h.getErrors()[1].message, "%d%s%n");
}

TEST(ErrorHandlerTest, PrintsOneLinePerRecord) {
    // Last columns are exclusive: 5 to 9 on one line prints 5-8, and a span ending at column 2 of
    // the next line prints pos 1 there. Spans 5-6 and the empty 5-5 both print a single pos 5.
    struct Row {
        position_t pos;
        const char* text;
    } rows[] = {
        {{3, 5, 3, 9}, "msg at /p line 3 pos 5-8"},
        {{3, 5, 4, 2}, "msg at /p line 3 pos 5 to line 4 pos 1"},
        {{3, 5, 3, 6}, "msg at /p line 3 pos 5"},
        {{3, 5, 3, 5}, "msg at /p line 3 pos 5"},
    };
    for (const Row& r : rows) {
        error_t e{r.pos.first_line, r.pos.first_column, r.pos.last_line, r.pos.last_column, "/p", "msg"};
        std::ostringstream out;
        out << e;
        EXPECT_EQ(out.str(), r.text);
    }
}

TEST(ErrorHandlerTest, TypeExceptionFormatsAndCuts) {
    TypeException e("Unknown identifier: %s", "foo");
    EXPECT_STREQ(e.what(), "Unknown identifier: foo");
    std::ostringstream out;
    out << e;
    EXPECT_EQ(out.str(), "TypeException: Unknown identifier: foo");
    std::string longText(300, 'y');
    TypeException cut("%s", longText.c_str());
    EXPECT_EQ(std::string(cut.what()), std::string(255, 'y'));
}

} // namespace
} // namespace KIVO
