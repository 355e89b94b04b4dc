/*
 * Checks the scanner and the keyword table. The scan helper installs a RecordingBuilder, an
 * ErrorHandler and a syntax mask through beginScan, runs the generated lexer over one string, and
 * renders each token as its name, its value and its span; it then turns the recorded errors into
 * text with describe. The parameterised TokenStream suite compares these renderings with golden
 * strings for the old model syntax, the new model syntax and queries. The other tests cover each
 * operator, the 63-byte limit on identifier values, keyword lookup by length and mask, and how a
 * position_t is printed. The lexer works through globals (kivo_lval, kivo_lloc), so each run pairs
 * a buffer with beginScan before it and a reset and deletion after it.
 */
#include "RecordingBuilder.h"

#include "kivo/input/Keywords.h"
#include "kivo/input/Parser.h"
#include "kivo/input/Scanner.h"

#include "kivo_grammar.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

using namespace KIVO;

namespace
{
    // Turns a token code into the text used in the golden strings. Named tokens come from the
    // table. Any other code is shown as a quoted character, because single-character tokens are
    // returned as their own character code: the token for ';' prints as "';'".
    std::string tokenName(int token)
    {
        // Built once, on the first call. A token missing from this table falls through to the
        // character rendering below, so each named token that a golden string mentions has to be
        // listed here.
        static const std::map<int, std::string> names = {
            {T_ASSIGNMENT, "T_ASSIGNMENT"}, {T_ASSPLUS, "T_ASSPLUS"}, {T_ASSMINUS, "T_ASSMINUS"},
            {T_ASSMULT, "T_ASSMULT"}, {T_ASSDIV, "T_ASSDIV"}, {T_ASSMOD, "T_ASSMOD"},
            {T_ASSOR, "T_ASSOR"}, {T_ASSAND, "T_ASSAND"}, {T_ASSXOR, "T_ASSXOR"},
            {T_ASSLSHIFT, "T_ASSLSHIFT"}, {T_ASSRSHIFT, "T_ASSRSHIFT"}, {T_EXCLAM, "T_EXCLAM"},
            {T_INCREMENT, "T_INCREMENT"}, {T_DECREMENT, "T_DECREMENT"}, {T_PLUS, "T_PLUS"},
            {T_MINUS, "T_MINUS"}, {T_MULT, "T_MULT"}, {T_DIV, "T_DIV"}, {T_MIN, "T_MIN"},
            {T_MAX, "T_MAX"}, {T_MOD, "T_MOD"}, {T_OR, "T_OR"}, {T_XOR, "T_XOR"},
            {T_LSHIFT, "T_LSHIFT"}, {T_RSHIFT, "T_RSHIFT"}, {T_BOOL_AND, "T_BOOL_AND"},
            {T_BOOL_OR, "T_BOOL_OR"}, {T_KW_AND, "T_KW_AND"}, {T_KW_OR, "T_KW_OR"},
            {T_KW_IMPLY, "T_KW_IMPLY"}, {T_KW_NOT, "T_KW_NOT"}, {T_LT, "T_LT"}, {T_LEQ, "T_LEQ"},
            {T_EQ, "T_EQ"}, {T_NEQ, "T_NEQ"}, {T_GEQ, "T_GEQ"}, {T_GT, "T_GT"},
            {T_WHILE, "T_WHILE"}, {T_CONST, "T_CONST"}, {T_OLDCONST, "T_OLDCONST"},
            {T_STATE, "T_STATE"}, {T_ARROW, "T_ARROW"}, {T_DEADLOCK, "T_DEADLOCK"},
            {T_EF, "T_EF"}, {T_EG, "T_EG"}, {T_AF, "T_AF"}, {T_AG, "T_AG"},
            {T_LEADSTO, "T_LEADSTO"}, {T_QUIT, "T_QUIT"}, {T_ERROR, "T_ERROR"}, {T_ID, "T_ID"},
            {T_TYPENAME, "T_TYPENAME"}, {T_NAT, "T_NAT"}, {T_TRUE, "T_TRUE"},
        };
        auto found = names.find(token);
        if (found != names.end()) {
            return found->second;
        }
        // A raw line feed would break the golden string across lines, so it is written escaped.
        if (token == '\n') {
            return "'\\n'";
        }
        return std::string("'") + static_cast<char>(token) + "'";
    }

    // Renders a span as "@first line:first column-last line:last column". For example, "a" at the
    // start of the text gives "@1:1-1:2", because the last column is one past the token.
    std::string at(const position_t& p)
    {
        return "@" + std::to_string(p.first_line) + ":" + std::to_string(p.first_column) + "-" +
               std::to_string(p.last_line) + ":" + std::to_string(p.last_column);
    }

    // The token rendering and the scanner's error texts, kept apart so that a test can check each
    // one on its own.
    struct Scanned
    {
        std::string tokens;
        std::vector<std::string> errors;
    };

    // Every token with its value and span, then the errors the scanner recorded.
    Scanned scan(const std::string& text, int32_t mask, bool withPositions = true)
    {
        // Present only so the scanner has someone to ask about type names; its default typeNames
        // make "int" scan as T_TYPENAME.
        RecordingBuilder builder;
        ErrorHandler errors;
        // Has to come before the buffer is created and before the first kivo_lex, so that the
        // lexer reports to this builder and handler and uses this mask.
        beginScan(&builder, &errors, mask);
        yy_buffer_state* buffer = kivo__scan_string(text.c_str());
        Scanned scanned;
        // kivo_lex returns 0 at the end of input, which ends the loop.
        for (int token = kivo_lex(); token != 0; token = kivo_lex()) {
            if (!scanned.tokens.empty()) {
                scanned.tokens += ' ';
            }
            scanned.tokens += tokenName(token);
            // Only identifiers and type names carry a string value and only T_NAT carries a
            // number; for any other token the union member would be meaningless.
            if (token == T_ID || token == T_TYPENAME) {
                scanned.tokens += std::string("(") + kivo_lval.string + ")";
            } else if (token == T_NAT) {
                scanned.tokens += "(" + std::to_string(kivo_lval.number) + ")";
            }
            // Passing false keeps only the names and values, for tests that care about the token
            // kind alone.
            if (withPositions) {
                scanned.tokens += at(kivo_lloc);
            }
        }
        // The end of input is returned again on every later call.
        EXPECT_EQ(kivo_lex(), 0);
        // Freeing the buffer and then resetting with null pointers leaves the scanner holding no
        // pointer to this function's local builder or handler once they go out of scope.
        kivo__delete_buffer(buffer);
        beginScan(nullptr, nullptr, mask);
        for (const KIVO::error_t& error : errors.getErrors()) {
            scanned.errors.push_back(describe(error));
        }
        return scanned;
    }

    // Model text is scanned with syntaxModel plus the old or the new syntax bit; queries use
    // syntaxProperty alone. The cases show that the mask decides which operators, keywords and
    // line-feed tokens exist.
    constexpr int32_t oldModel = syntaxModel | syntaxOld;
    constexpr int32_t newModel = syntaxModel | syntaxNew;
    constexpr int32_t query = syntaxProperty;

    // One golden case: the input, the mask to scan it with, the expected token rendering, and the
    // expected error texts in order.
    struct TokenCase
    {
        const char* text;
        int32_t mask;
        const char* tokens;
        std::vector<std::string> errors;
    };

    // Lets gtest name a failing parameter by its quoted text and its mask, since the struct holds
    // raw character pointers.
    void PrintTo(const TokenCase& c, std::ostream* out)
    {
        *out << testing::PrintToString(std::string(c.text)) << " mask " << c.mask;
    }

    class TokenStream : public testing::TestWithParam<TokenCase>
    {
    };

    // Tokens and errors are checked separately, so a case with the right tokens and wrong errors
    // still reports both results.
    TEST_P(TokenStream, MatchesGoldenTokensAndPositions)
    {
        const TokenCase& c = GetParam();
        Scanned scanned = scan(c.text, c.mask);
        EXPECT_EQ(scanned.tokens, c.tokens) << c.text;
        EXPECT_EQ(scanned.errors, c.errors) << c.text;
    }

    INSTANTIATE_TEST_SUITE_P(
        Scanner, TokenStream,
        testing::Values(
            // Two slashes in a comment swallow the rest of the line, a closing star-slash included.
            TokenCase{"a /* x // */ b", oldModel, "T_ID(a)@1:1-1:2", {"1:8-1:15 Unclosed comment."}},
            TokenCase{"a /* x\n */ b", oldModel, "T_ID(a)@1:1-1:2 T_ID(b)@2:5-2:6", {}},
            TokenCase{"a /* x\n y", newModel, "T_ID(a)@1:1-1:2", {"2:2-2:3 Unclosed comment."}},
            TokenCase{"a // c */\nb", newModel, "T_ID(a)@1:1-1:2 T_ID(b)@2:1-2:2", {}},
            // "=<" and "=>" are operators of the old syntax only.
            TokenCase{"x =< 3", oldModel, "T_ID(x)@1:1-1:2 T_LEQ@1:3-1:5 T_NAT(3)@1:6-1:7", {}},
            TokenCase{"x => 3", oldModel, "T_ID(x)@1:1-1:2 T_GEQ@1:3-1:5 T_NAT(3)@1:6-1:7", {}},
            TokenCase{"x =< 3", newModel, "T_ID(x)@1:1-1:2 T_ERROR@1:3-1:5 T_NAT(3)@1:6-1:7",
                      {"1:3-1:5 Unknown symbol"}},
            TokenCase{"x => 3", query, "T_ID(x)@1:1-1:2 T_ERROR@1:3-1:5 T_NAT(3)@1:6-1:7",
                      {"1:3-1:5 Unknown symbol"}},
            // Line feeds are tokens in queries only; a run of them is one token.
            TokenCase{"E<> p\n\n\nA[] q", query,
                      "T_EF@1:1-1:4 T_ID(p)@1:5-1:6 '\\n'@1:6-4:1 T_AG@4:1-4:4 T_ID(q)@4:5-4:6", {}},
            TokenCase{"E<> p\n\n\nA[] q", oldModel,
                      "T_EF@1:1-1:4 T_ID(p)@1:5-1:6 T_AG@4:1-4:4 T_ID(q)@4:5-4:6", {}},
            TokenCase{"E <> p", query, "T_ID(E)@1:1-1:2 T_LT@1:3-1:4 T_GT@1:4-1:5 T_ID(p)@1:6-1:7", {}},
            TokenCase{"a\r\n\r\nb", query, "T_ID(a)@1:1-1:2 '\\n'@1:2-3:1 T_ID(b)@3:1-3:2", {}},
            TokenCase{"a\r\n\r\nb", newModel, "T_ID(a)@1:1-1:2 T_ID(b)@3:1-3:2", {}},
            // Line joining, also inside a query.
            TokenCase{"x\\  \ny", oldModel, "T_ID(x)@1:1-1:2 T_ID(y)@2:1-2:2", {}},
            TokenCase{"E<> x\\\n && y", query,
                      "T_EF@1:1-1:4 T_ID(x)@1:5-1:6 T_BOOL_AND@2:2-2:4 T_ID(y)@2:5-2:6", {}},
            TokenCase{"x\\\r\ny", query, "T_ID(x)@1:1-1:2 T_ERROR@1:2-1:3 '\\n'@1:3-2:1 T_ID(y)@2:1-2:2",
                      {"1:2-1:3 Unknown symbol"}},
            TokenCase{"a\rb", newModel, "T_ID(a)@1:1-1:2 T_ERROR@1:2-1:3 T_ID(b)@1:3-1:4",
                      {"1:2-1:3 Unknown symbol"}},
            // Longest match.
            TokenCase{"-->", oldModel, "T_LEADSTO@1:1-1:4", {}},
            TokenCase{"- ->", oldModel, "T_MINUS@1:1-1:2 T_ARROW@1:3-1:5", {}},
            TokenCase{"a--b", oldModel, "T_ID(a)@1:1-1:2 T_DECREMENT@1:2-1:4 T_ID(b)@1:4-1:5", {}},
            TokenCase{"a<<=b", newModel, "T_ID(a)@1:1-1:2 T_ASSLSHIFT@1:2-1:5 T_ID(b)@1:5-1:6", {}},
            // Keywords of the current syntax, of another syntax, and type names.
            TokenCase{"return while", oldModel, "T_ID(_return)@1:1-1:7 T_ID(_while)@1:8-1:13", {}},
            TokenCase{"while", newModel, "T_WHILE@1:1-1:6", {}},
            TokenCase{"const", oldModel, "T_OLDCONST@1:1-1:6", {}},
            TokenCase{"const", newModel, "T_CONST@1:1-1:6", {}},
            TokenCase{"deadlock state", newModel, "T_ID(_deadlock)@1:1-1:9 T_STATE@1:10-1:15", {}},
            TokenCase{"deadlock state quit", query,
                      "T_DEADLOCK@1:1-1:9 T_ID(_state)@1:10-1:15 T_QUIT@1:16-1:20", {}},
            TokenCase{"int x$#_1 True", newModel,
                      "T_TYPENAME(int)@1:1-1:4 T_ID(x$#_1)@1:5-1:10 T_ID(True)@1:11-1:15", {}},
            TokenCase{"true", query, "T_TRUE@1:1-1:5", {}},
            // Numbers saturate at the largest int32_t.
            TokenCase{"2147483647 2147483648 99999999999 007", newModel,
                      "T_NAT(2147483647)@1:1-1:11 T_NAT(2147483647)@1:12-1:22 "
                      "T_NAT(2147483647)@1:23-1:34 T_NAT(7)@1:35-1:38",
                      {}},
            // Every other byte is an unknown symbol, one column each.
            TokenCase{"\xc3\xa9", newModel, "T_ERROR@1:1-1:2 T_ERROR@1:2-1:3",
                      {"1:1-1:2 Unknown symbol", "1:2-1:3 Unknown symbol"}},
            TokenCase{"# $ @ \"", oldModel, "T_ERROR@1:1-1:2 T_ERROR@1:3-1:4 T_ERROR@1:5-1:6 T_ERROR@1:7-1:8",
                      {"1:1-1:2 Unknown symbol", "1:3-1:4 Unknown symbol", "1:5-1:6 Unknown symbol",
                       "1:7-1:8 Unknown symbol"}},
            TokenCase{"\t x", oldModel, "T_ID(x)@1:3-1:4", {}},
            TokenCase{"", query, "", {}}));

    struct OperatorCase
    {
        const char* text;
        const char* token;
    };

    // Positions are left out, so each case compares the token name alone. Both "=" and ":=" yield
    // T_ASSIGNMENT, and "&" has no named token, so it appears as a character literal.
    TEST(Scanner, EveryOperatorAndPunctuation)
    {
        const OperatorCase cases[] = {
            {"!", "T_EXCLAM"},      {"->", "T_ARROW"},      {"=", "T_ASSIGNMENT"},   {":=", "T_ASSIGNMENT"},
            {"+=", "T_ASSPLUS"},    {"-=", "T_ASSMINUS"},   {"*=", "T_ASSMULT"},     {"/=", "T_ASSDIV"},
            {"%=", "T_ASSMOD"},     {"|=", "T_ASSOR"},      {"&=", "T_ASSAND"},      {"^=", "T_ASSXOR"},
            {"<<=", "T_ASSLSHIFT"}, {">>=", "T_ASSRSHIFT"}, {"<?", "T_MIN"},         {">?", "T_MAX"},
            {"+", "T_PLUS"},        {"-", "T_MINUS"},       {"*", "T_MULT"},         {"/", "T_DIV"},
            {"%", "T_MOD"},         {"|", "T_OR"},          {"&", "'&'"},            {"^", "T_XOR"},
            {"<<", "T_LSHIFT"},     {">>", "T_RSHIFT"},     {"||", "T_BOOL_OR"},     {"&&", "T_BOOL_AND"},
            {"<", "T_LT"},          {"<=", "T_LEQ"},        {"==", "T_EQ"},          {"!=", "T_NEQ"},
            {">=", "T_GEQ"},        {">", "T_GT"},          {"++", "T_INCREMENT"},   {"--", "T_DECREMENT"},
            {"E<>", "T_EF"},        {"E[]", "T_EG"},        {"A<>", "T_AF"},         {"A[]", "T_AG"},
            {"-->", "T_LEADSTO"},   {".", "'.'"},           {",", "','"},            {";", "';'"},
            {":", "':'"},           {"{", "'{'"},           {"}", "'}'"},            {"[", "'['"},
            {"]", "']'"},           {"(", "'('"},           {")", "')'"},            {"?", "'?'"},
            {"'", "'''"},           {"not", "T_KW_NOT"},    {"and", "T_KW_AND"},     {"or", "T_KW_OR"},
            {"imply", "T_KW_IMPLY"},
        };
        // EXPECT instead of ASSERT, so one wrong operator does not hide the results for the rest
        // of the list.
        for (const OperatorCase& c : cases) {
            EXPECT_EQ(scan(c.text, newModel, false).tokens, c.token) << c.text;
        }
    }

    // A 70-byte identifier keeps only its first 63 bytes as its value. In the old syntax a keyword
    // of another syntax is scanned as an identifier with a leading underscore, as "_return" shows.
    TEST(Scanner, IdentifierValuesKeepTheirFirst63Bytes)
    {
        std::string word(70, 'w');
        EXPECT_EQ(scan(word, newModel, false).tokens, "T_ID(" + word.substr(0, 63) + ")");
        // The prefix of a foreign keyword counts towards the limit.
        EXPECT_EQ(scan("return", oldModel, false).tokens, "T_ID(_return)");

        // The type-name test sees the whole word.
        RecordingBuilder builder;
        // Registering the whole 70-byte word, not its 63-byte prefix, shows that isTypeName sees
        // the full text, while kivo_lval below still holds only 63 bytes.
        builder.typeNames.insert(word);
        beginScan(&builder, nullptr, newModel);
        yy_buffer_state* buffer = kivo__scan_string(word.c_str());
        EXPECT_EQ(kivo_lex(), T_TYPENAME);
        EXPECT_EQ(std::string(kivo_lval.string), word.substr(0, 63));
        kivo__delete_buffer(buffer);
        // Same reset as in scan, so later tests do not see this local builder.
        beginScan(nullptr, nullptr, newModel);
    }

    // The second argument of findKeyword is the word's length, while isKeyword takes a syntax mask
    // as its second argument, as its comment below states.
    TEST(Keywords, LookupByExactWordAndMask)
    {
        ASSERT_NE(findKeyword("before_update", 13), nullptr);
        EXPECT_EQ(findKeyword("before_update", 13)->token, T_BEFORE);
        // Only the first five characters are compared, so "whiles" with length 5 finds "while".
        EXPECT_EQ(findKeyword("whiles", 5)->token, T_WHILE);  // the length decides
        // The lookup is case-sensitive.
        EXPECT_EQ(findKeyword("While", 5), nullptr);
        // Type names such as "int" are not keywords; they reach T_TYPENAME only through the
        // builder's isTypeName.
        EXPECT_EQ(findKeyword("int", 3), nullptr);
        // The XML reader asks with old syntax and queries.
        EXPECT_TRUE(isKeyword("state", 5));
        EXPECT_TRUE(isKeyword("deadlock", 5));
        EXPECT_FALSE(isKeyword("while", 5));
        EXPECT_FALSE(isKeyword("clock", 7));
    }

    // operator<< prints the start as line.column and leaves out the end when the span covers one
    // column. Otherwise it prints the last covered column, one less than the stored exclusive end:
    // {3,5,3,9} gives "3.5-8", and a span ending on another line gives "3.5-4.1" for {3,5,4,2}.
    TEST(Scanner, PositionText)
    {
        auto text = [](const position_t& p) {
            std::ostringstream out;
            out << p;
            return out.str();
        };
        EXPECT_EQ(text({3, 5, 3, 6}), "3.5");
        EXPECT_EQ(text({3, 5, 3, 9}), "3.5-8");
        EXPECT_EQ(text({3, 5, 4, 2}), "3.5-4.1");
    }
}
