/*
 * Checks how the name sent with an upload is cut down to a bare file name, and how its extension
 * is matched against a comma-separated list.
 */
#include "formgate/request/upload_file_name.h"

#include <gtest/gtest.h>

namespace {

TEST(UploadFileName, OnlyTheLastComponentWithoutControlsWithinTheLimit) {
    struct Case {
        std::string sent;
        std::string name;
    } cases[] = {
        {"cv.pdf", "cv.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\ann\\x.pdf", "x.pdf"},
        {"a/b\\c.txt", "c.txt"},
        {"bad\r\nBcc: x@y\t.txt", "badBcc: x@y.txt"},
        {"del\x7F.txt", "del.txt"},
        {"Gr\xC3\xBC\xC3\x9F" "e.txt", "Gr\xC3\xBC\xC3\x9F" "e.txt"},
        {std::string(300, 'a'), std::string(255, 'a')},
        // A two-byte character across the limit is left out whole.
        {std::string(254, 'a') + "\xC3\xBC" "b", std::string(254, 'a')},
        {"dir/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UploadFileName(c.sent), c.name) << c.sent;
}

TEST(UploadFileName, AllowedExtensions) {
    // An empty list means no restriction.
    EXPECT_TRUE(HasAllowedExtension("x.exe", ""));
    EXPECT_TRUE(HasAllowedExtension("cv.PDF", "pdf,jpg, png"));
    // List entries may carry a leading blank and a dot.
    EXPECT_TRUE(HasAllowedExtension("p.png", "pdf,jpg, .png"));
    EXPECT_FALSE(HasAllowedExtension("cv.pdf.exe", "pdf,jpg"));
    // A name without a dot has no extension, even when the whole name equals a listed one.
    EXPECT_FALSE(HasAllowedExtension("pdf", "pdf"));
    EXPECT_FALSE(HasAllowedExtension("x.jpeg", "jpg"));
}

}  // namespace
