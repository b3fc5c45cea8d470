#include "formgate/mail/message/attachment_name_headers.h"

#include <gtest/gtest.h>

namespace {

TEST(AttachmentNameHeaders, PlainNamesAsTheyAreOthersInTheExtendedForm) {
    struct Case {
        std::string name;
        std::string value;  // after "name" / "filename"
    } cases[] = {
        {"cv.pdf", "=\"cv.pdf\""},
        {"a b (1).txt", "=\"a b (1).txt\""},
        {"Gr\xC3\xBC\xC3\x9F" "e.pdf", "*=utf-8''Gr%C3%BC%C3%9Fe.pdf"},
        {"quote\".txt", "*=utf-8''quote%22.txt"},
        {"back\\slash", "*=utf-8''back%5Cslash"},
        {"latin\xFC.txt", "*=iso-8859-1''latin%FC.txt"},
        {"semi;colon 100%\xC3\xA9", "*=utf-8''semi%3Bcolon%20100%25%C3%A9"},
        {"semi;colon 100%", "=\"semi;colon 100%\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttachmentNameHeaders(c.name), "Content-Type: application/octet-stream; name" + c.value +
                                                     "\r\nContent-Disposition: attachment; filename" + c.value + "\r\n")
            << c.name;
    }
}

}  // namespace
