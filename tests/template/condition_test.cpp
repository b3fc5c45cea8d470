/*
 * Checks EvaluateCondition against tables of expressions and their expected 0 or 1. One test
 * covers what an operand may be, one the operators and one very long operands. Form values are set
 * on a request from MakeRequest before the expression is evaluated against it.
 */
#include "formgate/template/condition.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formgate/request/cgi_request.h"
#include "tests/template/request_fixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The rows fix how an operand is read: as quoted text, as a number or as the name of a form
// variable. "QTY > LIMIT" with 12 and 9 gives 1 because both are compared as numbers; as plain
// texts "12" would sort before "9". With nothing after the operator, "NAME=" gives 1 whether NAME
// is set or absent, and "NAME<" gives 0 for an absent one.
TEST(EvaluateCondition, OperandsAndClasses) {
    struct Case {
        const char* expression;
        Pairs form;
        int expected;
    } cases[] = {
        {"NAME", {{"NAME", "x"}}, 1},
        {"NAME", {}, 0},
        {"NAME=", {{"NAME", "x"}}, 1},
        {"NAME=", {}, 1},
        {"NAME<", {}, 0},
        {"5", {}, 1},
        {"\"x\"", {}, 1},
        {"\"\"", {}, 1},
        {"0", {}, 0},
        {"", {}, 0},
        {"  QTY   >=   10  ", {{"QTY", "10"}}, 1},
        {"QTY > 10", {{"QTY", "12"}}, 1},
        {"QTY > LIMIT", {{"QTY", "12"}, {"LIMIT", "9"}}, 1},
        {"QTY > \"9\"", {{"QTY", "12"}}, 0},  // "00000012" against the text "9"
        {"N = 0", {{"N", "0"}}, 0},           // the literal 0 names an absent variable
        {"N = \"0\"", {{"N", "0"}}, 1},
        {"COLOR=\"red\"", {{"COLOR", "RED"}}, 1},
        {"12abc = 12", {}, 1},
        {"A = \"x=y\"", {{"A", "x=y"}}, 1},
        {"A = \"\"x\"", {{"A", "x"}}, 1},  // leading quotes are skipped
        {"A = \"x", {{"A", "\"x"}}, 0},     // not quoted: names a variable
        {"-10 > -5", {}, 1},                // negative numbers compare as texts
        {"100000000 < 200", {}, 0},         // nine digits compare as texts
        {"\"ab\" < \"abc\"", {}, 1},
        {"\"\xe9\" > \"z\"", {}, 1},  // bytes compare unsigned
        {"\"[\" > \"A\"", {}, 0},     // letters fold to lower case: '[' < 'a'
        {"name = \"Ann\"", {{"NAME", "ann"}}, 1},
    };
    // A request per row keeps form values apart: NAME from the first row would otherwise turn the
    // second row's 0 into 1.
    for (const Case& c : cases) {
        auto request = fgtest::MakeRequest("");
        for (const auto& [name, value] : c.form) request->SetFormValue(name, value);
        EXPECT_EQ(EvaluateCondition(*request, c.expression), c.expected) << c.expression;
    }
}

// Unknown operators must give 0 in all three columns. Were "=<" cut down to "=", its middle column
// would show 1.
TEST(EvaluateCondition, EveryOperator) {
    struct Case {
        const char* op;
        int less, equal, greater;  // result for 1?2, 2?2, 3?2
    } cases[] = {
        {"=", 0, 1, 0},  {"==", 0, 1, 0}, {"<", 1, 0, 0},   {">", 0, 0, 1},   {"<=", 1, 1, 0},
        {">=", 0, 1, 1}, {"<>", 1, 0, 1}, {"><", 1, 0, 1},  {"!=", 1, 0, 1},  {"!", 0, 0, 0},
        {"=<", 0, 0, 0}, {"=>", 0, 0, 0}, {"===", 0, 0, 0}, {"<<", 0, 0, 0},  {"=!", 0, 0, 0},
    };
    auto request = fgtest::MakeRequest("");
    for (const Case& c : cases) {
        const std::string op = c.op;
        // The three calls also vary the blanks around the operator (none, both sides, after it),
        // so its extent must not depend on them.
        EXPECT_EQ(EvaluateCondition(*request, "1" + op + "2"), c.less) << op;
        EXPECT_EQ(EvaluateCondition(*request, "2 " + op + " 2"), c.equal) << op;
        EXPECT_EQ(EvaluateCondition(*request, "3" + op + " 2"), c.greater) << op;
    }
}

TEST(EvaluateCondition, LongQuotedOperandsCompareWhole) {
    auto request = fgtest::MakeRequest("");
    // Both operands run to 3001 bytes and differ in the last one, 'b' against 'a'. A comparison
    // that stopped earlier would find them equal and answer 0 to the first question.
    const std::string a(3000, 'a');
    request->SetFormValue("A", a + "b");
    EXPECT_EQ(EvaluateCondition(*request, "A > \"" + a + "a\""), 1);
    EXPECT_EQ(EvaluateCondition(*request, "A = \"" + a + "b\""), 1);
}

}  // namespace
