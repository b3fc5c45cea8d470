/*
 * Runs ProcessTemplate on short templates and compares the exact output, and where a row asks for
 * it, the form values left afterwards. Substitutions, blocks, arithmetic and deep nesting are
 * tables handed to ExpectExpansions, which gives each row its own request. Line splitting and the
 * attachment directive have tests of their own, the latter because it depends on state that
 * outlives a single expansion.
 */
#include "formgate/template/template_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formgate/request/cgi_request.h"
#include "formgate/template/pending_attachment.h"
#include "tests/template/request_fixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One table row. The last two members have defaults, so a row can stop after `expected`; `name`
// labels the failure message.
struct Case {
    const char* name;
    std::string text;
    Pairs form;                    // set before the expansion (upper-case names)
    std::string expected;
    Pairs after = {};              // form values expected afterwards
    std::vector<std::string> environment = {};
};

void ExpectExpansions(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A fresh request per row keeps computed variables, such as TOTAL, from reaching the next
        // one.
        auto request = fgtest::MakeRequest("", c.environment);
        for (const auto& [name, value] : c.form) request->SetFormValue(name, value);
        // The expansion must run before the loop below, because its arithmetic is what stores the
        // values checked there.
        EXPECT_EQ(fgtest::Expand(*request, c.text), c.expected) << c.name;
        for (const auto& [name, value] : c.after) EXPECT_EQ(request->GetFormValue(name), value) << c.name << ": " << name;
    }
}

// Unclosed delimiters differ: a percent sign looks up the rest of the line, whereas ^, #, + and [
// drop out and leave their text. In "50% off" the name looked up is " OFF", blank included, giving
// "50!" when it is set and "50" when not. A semicolon starts a comment, which is why "&copy; 1997"
// loses its end. The final line gets a line feed even if the template has none.
TEST(ProcessTemplate, Substitutions) {
    ExpectExpansions({
        {"form variable", "Thank you, %name%.", {{"NAME", "Ann"}}, "Thank you, Ann.\n"},
        {"environment variable", "^REMOTE_ADDR^", {}, "10.1.2.3\n", {}, {"REMOTE_ADDR=10.1.2.3"}},
        {"absent environment variable", "(^REMOTE_ADDR^)", {}, "()\n"},
        {"unclosed percent looks up the rest of the line", "50% off", {{" OFF", "!"}}, "50!\n"},
        {"unclosed percent with nothing found", "50% off", {}, "50\n"},
        {"escaped percent", "50\\% off", {}, "50% off\n"},
        {"unclosed caret writes the name", "x^REMOTE_ADDR", {}, "xREMOTE_ADDR\n", {}, {"REMOTE_ADDR=1"}},
        {"form values are HTML-escaped", "%V%", {{"V", "<script>\"x\"&'"}}, "&lt;script&gt;&quot;x&quot;&amp;&#39;\n"},
        {"environment values are HTML-escaped", "^E^", {}, "a&lt;b\n", {}, {"E=a<b"}},
        {"template text is not escaped", "<b>\"x\"</b>", {}, "<b>\"x\"</b>\n"},
        {"comment", "&copy; 1997", {}, "&copy\n"},
        {"comment-only line still ends", "; note", {}, "\n"},
        {"unclosed hash writes its text", "<FONT COLOR=#FF0000>", {}, "<FONT COLOR=FF0000>\n"},
        {"unclosed plus writes its text", "a+b", {}, "ab\n"},
        {"empty include does nothing", "a++b", {}, "ab\n"},
        {"unclosed bracket writes its text", "a[X=1", {}, "aX=1\n"},
        {"backslash at the end writes nothing", "ab\\", {}, "ab\n"},
        {"escaped brace is text", "\\{a\\}", {}, "{a}\n"},
        {"stray closing brace is dropped", "a}b", {}, "ab\n"},
        {"empty line", "a\n\nb", {}, "a\n\nb\n"},
        {"CR LF and lone CR end lines", "a\r\nb\rc", {}, "a\nb\nc\n"},
    });
}

TEST(ProcessTemplate, Blocks) {
    // A line feed is written if the text is shown where the line ends. With QTY 12 the first line
    // ends inside the shown block and the last one after the closing brace, giving two line feeds;
    // the middle line ends inside the suppressed block and gives none.
    const std::string sizes = "[QTY > 10]{Bulk order\n}[QTY <= 10]{Small order\n}";
    // An empty line is the exception and writes its line feed even while suppressed:
    // "[A=1]{\n\nIn\n}" gives one for its second line and one for the last, after the brace.
    // Backslashes matter just as much: in "[A=1]{x\\}y}z" the escaped brace still closes a
    // suppressed block, so "yz" appears, while in a shown block it is text and the result is
    // "x}yz".
    ExpectExpansions({
        {"bulk", sizes, {{"QTY", "12"}}, "Bulk order\n\n"},
        {"small", sizes, {{"QTY", "7"}}, "Small order\n\n"},
        {"one condition governs both blocks", "[COLOR=\"red\"]{<B>red</B>}{ again}", {{"COLOR", "RED"}},
         "<B>red</B> again\n"},
        {"complementary condition", "[X=1]{one}[X<>1]{other}", {{"X", "2"}}, "other\n"},
        {"literal zero is a name", "[N = 0]{zero}[N = \"0\"]{quoted zero}", {{"N", "0"}}, "quoted zero\n"},
        {"empty line in a suppressed block", "[A=1]{\n\nIn\n}", {{"A", "2"}}, "\n\n"},
        {"backslash escapes nothing while suppressed", "[A=1]{x\\}y}z", {{"A", "2"}}, "yz\n"},
        {"backslash escapes while shown", "[A=1]{x\\}y}z", {{"A", "1"}}, "x}yz\n"},
        {"comment sign is skipped while suppressed", "[A=1]{x;}y", {{"A", "2"}}, "y\n"},
        {"line ending suppressed writes no line feed", "[A=1]{", {{"A", "2"}}, ""},
        {"line ending shown writes its line feed", "[A=1]{", {{"A", "1"}}, "\n"},
        {"inner blocks of a suppressed block stay suppressed", "[A=1]{[B=1]{in}}out", {{"A", "2"}, {"B", "1"}},
         "out\n"},
        {"inner condition is evaluated while shown", "[A=1]{[B=1]{in}[B=2]{two}}", {{"A", "1"}, {"B", "2"}},
         "two\n"},
        {"variables hidden in a suppressed block are not substituted", "[A]{%A%}", {}, "\n"},
        {"a block after no condition is shown", "{x}", {}, "x\n"},
        {"blocks span lines", "[A]{\nin\n}\nout", {}, "\nout\n"},
    });
}

// The tokens are a name, an operator and operands a and b, and the operator applies to the product
// a*b: "#X,+,2,3#" with X at 1 gives 1 + 2*3 = 7.00, and "#X,-,2#" gives 1 - 2*1 = -1.00. A b that
// is missing or zero counts as one, but a zero a stays zero, which is how the division rows reach
// inf and nan. The total row works out 2.5*4 = 10.00 and then adds 3 in a second directive.
TEST(ProcessTemplate, Arithmetic) {
    ExpectExpansions({
        {"total", "#TOTAL,=,PRICE,QTY#\n#TOTAL + SHIPPING#\nTotal: %TOTAL%",
         {{"PRICE", "2.5"}, {"QTY", "4"}, {"SHIPPING", "3"}}, "\n\nTotal: 13.00\n", {{"TOTAL", "13.00"}}},
        {"add constants", "#X,+,2,3#", {{"X", "1"}}, "\n", {{"X", "7.00"}}},
        {"subtract with b defaulting to 1", "#X,-,2#", {{"X", "1"}}, "\n", {{"X", "-1.00"}}},
        {"multiply", "#X,*,2,3#", {{"X", "2"}}, "\n", {{"X", "12.00"}}},
        {"divide", "#X,/,4#", {{"X", "2"}}, "\n", {{"X", "0.50"}}},
        {"assign", "#X,=,5#", {{"X", "2"}}, "\n", {{"X", "5.00"}}},
        {"unknown operator rewrites the value", "#X,?#", {{"X", "3"}}, "\n", {{"X", "3.00"}}},
        {"no number reads as zero", "#X#", {{"X", "abc"}}, "\n", {{"X", "0.00"}}},
        {"name is upper-cased", "#x,+,1#", {}, "\n", {{"X", "1.00"}}},
        {"operands may be variables", "#T,=,P,Q#", {{"P", "1.5"}, {"Q", "2"}}, "\n", {{"T", "3.00"}}},
        {"a variable that is zero makes b one", "#T,=,3,Z#", {{"Z", "0"}}, "\n", {{"T", "3.00"}}},
        {"extra tokens are ignored", "#T,=,2,3,4#", {}, "\n", {{"T", "6.00"}}},
        {"blanks and commas separate tokens", "# T ,, = ,2 #", {}, "\n", {{"T", "2.00"}}},
        {"exponent", "#T,=,1e3#", {}, "\n", {{"T", "1000.00"}}},
        {"hex is no number", "#T,=,0x10#", {}, "\n", {{"T", "0.00"}}},
        {"division by zero", "#X,/,0#", {{"X", "5"}}, "\n", {{"X", "inf"}}},
        {"negative division by zero", "#X,/,0#", {{"X", "-5"}}, "\n", {{"X", "-inf"}}},
        {"zero by zero", "#X,/,0#", {{"X", "0"}}, "\n", {{"X", "nan"}}},
        {"result inside the same template", "#N,+,1#%N%", {{"N", "41"}}, "42.00\n"},
    });
}

TEST(ProcessTemplate, LongLineIsSplitWithoutLoss) {
    auto request = fgtest::MakeRequest("");
    const std::string line(10000, 'x');
    // The 10000 bytes come through as 8000 and 2000. No character is lost, but the cut adds a line
    // feed of its own.
    EXPECT_EQ(fgtest::Expand(*request, line), std::string(8000, 'x') + "\n" + std::string(2000, 'x') + "\n");
}

TEST(ProcessTemplate, DeepNestingStaysInsideTheFlagTable) {
    // Levels beyond the table share its last flag, and conditions with no flag left to set are
    // dropped; braces still count, so the text after them is back at level 0.
    const std::string open(300, '{');
    const std::string close(300, '}');
    // In the first row 254 braces lead to the condition and 300 more follow it, so 554 closing
    // braces return to level 0 and y is shown. In the last row the condition stands at level 300
    // and is dropped, so x appears although A=2 is false.
    ExpectExpansions({
        {"condition at the deepest flag governs deeper levels", std::string(254, '{') + "[A=2]" + open + "x" +
         std::string(554, '}') + "y", {{"A", "1"}}, "y\n"},
        {"deep levels inside a suppressed block stay suppressed", "[A=2]{" + open + "x" + close + "}y",
         {{"A", "1"}}, "y\n"},
        {"a condition too deep to be stored is dropped", open + "[A=2]{x}" + close + "z", {{"A", "1"}}, "xz\n"},
    });
}

// Neither the setter nor the taker is given the request, so the pending path lives outside it and
// carries over from one call to the next.
TEST(ProcessTemplate, AttachmentDirective) {
    auto request = fgtest::MakeRequest("");
    EXPECT_EQ(fgtest::Expand(*request, "*c:\\files\\price.txt*"), "\n");
    EXPECT_EQ(TakePendingAttachmentPath(), "c:\\files\\price.txt");
    // Taking the path also clears it, so a second take finds nothing.
    EXPECT_EQ(TakePendingAttachmentPath(), "");

    // An unclosed directive does both: it writes its text and still sets the path.
    EXPECT_EQ(fgtest::Expand(*request, "*/srv/a.txt"), "/srv/a.txt\n");
    EXPECT_EQ(TakePendingAttachmentPath(), "/srv/a.txt");

    SetPendingAttachmentPath("earlier");
    EXPECT_EQ(fgtest::Expand(*request, "x"), "x\n");
    EXPECT_EQ(TakePendingAttachmentPath(), "") << "every expansion clears the path on entry";
}

}  // namespace
