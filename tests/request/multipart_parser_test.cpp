/*
 * Drives MultipartParser with bodies cut into pieces of several sizes and compares what reaches
 * its sink with the expected parts. Parse connects the two: it feeds the pieces, calls Finish and
 * returns the final status, the problem text and the recorded parts. The same body must give the
 * same outcome however it is cut. The closing tests cover the header helpers that find the
 * boundary and the part names.
 */
#include "formgate/request/multipart_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formgate/request/header_parameters.h"

namespace {

// The flag stays false until EndPart, so a part that was begun but not completed can be told from
// an empty one.
struct Recorded {
    std::string name;
    std::string fileName;  // "<none>" for a text part
    std::string content;
    bool ended = false;
};

// Relies on the parser's order of calls: BeginPart first, then any number of PartData calls, then
// EndPart. Data is appended to the latest part, because small input pieces may deliver one content
// in several calls.
class RecordingSink : public MultipartSink {
public:
    bool BeginPart(const MultipartPart& part) override {
        // The file name is optional, and the marker keeps a part without one distinct from a part
        // whose file name is empty.
        parts.push_back({part.name, part.fileName.value_or("<none>"), "", false});
        return true;
    }
    bool PartData(std::string_view bytes) override {
        parts.back().content.append(bytes);
        return true;
    }
    bool EndPart() override {
        parts.back().ended = true;
        return true;
    }
    std::vector<Recorded> parts;
};

struct Outcome {
    MultipartStatus status;
    std::string problem;
    std::vector<Recorded> parts;
};

// Feeds the body in pieces of `piece` bytes, so a delimiter or a header block may be cut anywhere.
Outcome Parse(const std::string& body, std::size_t piece) {
    RecordingSink sink;
    MultipartParser parser("XyZ", sink);
    MultipartStatus status = MultipartStatus::kMore;
    // Feeding stops as soon as the parser reports something other than kMore. The piece size must
    // not be zero, or the loop would not advance; substr shortens the last piece by itself.
    for (std::size_t at = 0; at < body.size() && status == MultipartStatus::kMore; at += piece) {
        status = parser.Feed(std::string_view(body).substr(at, piece));
    }
    // Finish is called after an early stop too, and its answer replaces the one from Feed. It is
    // what turns a body that simply ran out into kMalformed.
    status = parser.Finish();
    return {status, parser.Problem(), sink.parts};
}

const std::string kText = "Content-Disposition: form-data; name=\"note\"\r\n\r\n";
const std::string kFile =
    "Content-Disposition: form-data; name=\"cv\"; filename=\"a.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n";

// A delimiter inside content counts just after CR LF, so "--XyZ" after a lone LF, a lone CR or
// other text is data. That CR LF is not content: "v\r\n--XyZ--" gives "v". Header and boundary
// lines are more lenient and may end in a bare LF. Text before the first boundary and after the
// last is dropped.
TEST(MultipartParser, BodiesGiveTheirPartsByteForByteWhereverTheInputIsCut) {
    struct Case {
        const char* title;
        std::string body;
        std::vector<Recorded> parts;
    } cases[] = {
        {"a text and a file", "--XyZ\r\n" + kText + "hello\r\n--XyZ\r\n" + kFile + "\x01\x02\r\n--XyZ--\r\n",
         {{"note", "<none>", "hello", true}, {"cv", "a.bin", "\x01\x02", true}}},
        {"CR LF and bare LF inside content stay as they are",
         "--XyZ\r\n" + kFile + "a\nb\r\nc\r\r\n\n\r\n--XyZ--", {{"cv", "a.bin", "a\nb\r\nc\r\r\n\n", true}}},
        {"the boundary inside content but not after a line end",
         "--XyZ\r\n" + kFile + "x--XyZ\n--XyZ\r--XyZ-\r\n-XyZ\r\n--XyZ--", {{"cv", "a.bin", "x--XyZ\n--XyZ\r--XyZ-\r\n-XyZ", true}}},
        {"empty parts", "--XyZ\r\n" + kText + "\r\n--XyZ\r\n" + kFile + "\r\n--XyZ--",
         {{"note", "<none>", "", true}, {"cv", "a.bin", "", true}}},
        {"preamble, transport padding and epilogue",
         "ignored\r\n--XyZ \t\r\n" + kText + "v\r\n--XyZ--\r\nepilogue --XyZ\r\n", {{"note", "<none>", "v", true}}},
        {"folded headers and bare LF header lines",
         "--XyZ\nContent-Disposition: form-data;\n\tname=\"folded\"\n\nv\r\n--XyZ--", {{"folded", "<none>", "v", true}}},
        {"a part without a name", "--XyZ\r\nContent-Type: text/plain\r\n\r\nv\r\n--XyZ--", {{"", "<none>", "v", true}}},
        {"a disposition other than form-data names nothing",
         "--XyZ\r\nContent-Disposition: attachment; name=\"x\"\r\n\r\nv\r\n--XyZ--", {{"", "<none>", "v", true}}},
        {"duplicate names are two parts",
         "--XyZ\r\n" + kText + "1\r\n--XyZ\r\n" + kText + "2\r\n--XyZ--",
         {{"note", "<none>", "1", true}, {"note", "<none>", "2", true}}},
        {"no parts at all", "--XyZ--\r\n", {}},
    };
    for (const Case& c : cases) {
        // Pieces of one byte cut the body at each possible place, and the last size feeds it
        // whole.
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, c.body.size()}) {
            Outcome got = Parse(c.body, piece);
            ASSERT_EQ(got.status, MultipartStatus::kDone) << c.title << " in pieces of " << piece << ": " << got.problem;
            // Must stop the test on a mismatch, as the loop below indexes both lists by the
            // expected count.
            ASSERT_EQ(got.parts.size(), c.parts.size()) << c.title;
            for (std::size_t i = 0; i < c.parts.size(); ++i) {
                EXPECT_EQ(got.parts[i].name, c.parts[i].name) << c.title;
                EXPECT_EQ(got.parts[i].fileName, c.parts[i].fileName) << c.title;
                EXPECT_EQ(got.parts[i].content, c.parts[i].content) << c.title << " in pieces of " << piece;
                EXPECT_TRUE(got.parts[i].ended) << c.title;
            }
        }
    }
}

// A body with no boundary at all gets another message than one that starts well and then ends
// early. Padding after a boundary is allowed but limited, so 1000 blanks are refused. The long
// header exceeds its limit because "X-Long: " comes on top of kMaxPartHeaderBytes letters.
TEST(MultipartParser, MalformedBodiesSayWhy) {
    struct Case {
        const char* title;
        std::string body;
        const char* problem;
    } cases[] = {
        {"missing final boundary", "--XyZ\r\n" + kText + "cut short", "the form data ends before its final boundary"},
        {"a delimiter but no closing dashes", "--XyZ\r\n" + kText + "v\r\n--XyZ\r\n",
         "the form data ends before its final boundary"},
        {"no boundary anywhere", "name=value", "the form data holds no part for its boundary"},
        {"text after a boundary", "--XyZ\r\n" + kText + "v\r\n--XyZabc\r\n", "a boundary line of the form data has text after the boundary"},
        {"endless headers", "--XyZ\r\nX-Long: " + std::string(kMaxPartHeaderBytes, 'a'), "the headers of a form part are too long"},
        {"endless padding", "--XyZ" + std::string(1000, ' '), "a boundary line of the form data is too long"},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{5}, c.body.size()}) {
            Outcome got = Parse(c.body, piece);
            EXPECT_EQ(got.status, MultipartStatus::kMalformed) << c.title;
            EXPECT_EQ(got.problem, c.problem) << c.title;
        }
    }
}

TEST(MultipartParser, ASinkStopsTheParse) {
    class StopAtFirstByte : public RecordingSink {
        // Overriding this as a private member works because the parser calls it through the base
        // class. BeginPart is inherited, so the stop comes in the middle of a part.
        bool PartData(std::string_view) override { return false; }
    } sink;
    MultipartParser parser("XyZ", sink);
    EXPECT_EQ(parser.Feed("--XyZ\r\n" + kFile + "data\r\n--XyZ--"), MultipartStatus::kStopped);
    // A stop is final: Finish repeats it and does not complain about the missing end.
    EXPECT_EQ(parser.Finish(), MultipartStatus::kStopped);
}

// The media type and the parameter name match in any letter case. Quotes let the value contain a
// blank and a semicolon, and an empty value, quoted or not, counts as no boundary. Other multipart
// types are turned down even when they carry one.
TEST(MultipartParser, BoundaryOfTheContentType) {
    struct Case {
        const char* contentType;
        const char* boundary;  // nullptr: none
    } cases[] = {
        {"multipart/form-data; boundary=----WebKitFormBoundary7MA4YWxk", "----WebKitFormBoundary7MA4YWxk"},
        {"multipart/form-data; boundary=\"a b;c\"", "a b;c"},
        {"Multipart/Form-Data;charset=utf-8;BOUNDARY=x", "x"},
        {"multipart/form-data", nullptr},
        {"multipart/form-data; boundary=", nullptr},
        {"multipart/form-data; boundary=\"\"", nullptr},
        {"multipart/mixed; boundary=x", nullptr},
        {"application/x-www-form-urlencoded", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<std::string> boundary = FormDataBoundary(c.contentType);
        if (c.boundary == nullptr) {
            EXPECT_FALSE(boundary) << c.contentType;
        } else {
            EXPECT_EQ(boundary.value_or("<none>"), c.boundary) << c.contentType;
        }
    }
    // The limit is inclusive: a boundary of kMaxBoundaryLength characters is accepted and one more
    // is refused.
    EXPECT_FALSE(FormDataBoundary("multipart/form-data; boundary=" + std::string(kMaxBoundaryLength + 1, 'b')));
    EXPECT_TRUE(FormDataBoundary("multipart/form-data; boundary=" + std::string(kMaxBoundaryLength, 'b')));
}

// The filename parameter stands before name on purpose, since a plain text search for "name" would
// hit inside it.
TEST(HeaderParameters, QuotedValuesRunToTheNextQuoteAndNamesDoNotMatchInsideOthers) {
    const std::string disposition = "form-data; filename=\"C:\\Docs\\x.pdf\"; name=\"cv\"";
    EXPECT_EQ(HeaderLeadingValue(disposition), "form-data");
    EXPECT_EQ(HeaderParameter(disposition, "name").value_or("<none>"), "cv");
    // Backslashes are ordinary characters within quotes, so a Windows path comes through
    // unchanged.
    EXPECT_EQ(HeaderParameter(disposition, "filename").value_or("<none>"), "C:\\Docs\\x.pdf");
    // The semicolon and the equals sign inside the quotes must not start a parameter called b.
    EXPECT_EQ(HeaderParameter("form-data; name=\"a;b=c\"; x=1", "x").value_or("<none>"), "1");
    EXPECT_EQ(HeaderParameter("form-data; flag; name=v", "name").value_or("<none>"), "v");
    // A quote that is not closed runs to the end of the header.
    EXPECT_EQ(HeaderParameter("form-data; name=\"open", "name").value_or("<none>"), "open");
    EXPECT_FALSE(HeaderParameter("form-data; name=\"cv\"", "filename"));
}

}  // namespace
