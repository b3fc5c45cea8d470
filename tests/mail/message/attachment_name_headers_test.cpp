/*
 * Checks which header lines an attachment gets from its file name and which media type is picked
 * for it. The first test compares the complete Content-Type and Content-Disposition lines for each
 * name; the second writes its own mime.types file to a temporary directory and looks up pairs of
 * declared type and file name in it. Both run over tables, and a failure prints the input of its
 * row.
 */
#include "formgate/mail/message/attachment_name_headers.h"

#include <gtest/gtest.h>

#include "formgate/mail/message/attachment_media_type.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(AttachmentNameHeaders, PlainNamesAsTheyAreOthersInTheExtendedForm) {
    // A quote or backslash is enough to leave the quoted form, and so is a byte beyond ASCII. A
    // lone \xFC is not valid UTF-8, so that name is labelled iso-8859-1. A semicolon or percent
    // sign does not force the extended form, but is escaped once another byte has forced it, as
    // the last two rows show.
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
        EXPECT_EQ(AttachmentNameHeaders(c.name, "application/pdf"),
                  "Content-Type: application/pdf; name" + c.value + "\r\nContent-Disposition: attachment; filename" +
                      c.value + "\r\n")
            << c.name;
    }
}

// The declared type when it says something specific, else the extension's in mime.types, else
// application/octet-stream; never a type that makes the readers parse the bytes as MIME.
TEST(AttachmentMediaType, DeclaredThenExtensionThenOctetStream) {
    fgtest::TempDir dir;
    const std::string types = dir / "mime.types";
    // The 18 characters of the type and 8,173 blanks put "lng" at offset 8,191 of its line. The
    // last line has no line end and uses \v and \f as separators, so "last.gif" is found only if
    // both count as blanks.
    fgtest::WriteFile(types, std::string("# a comment pdf\napplication/pdf\t\t\tpdf\nimage/png png\ntext/plain txt text\n"
                             "message/rfc822 eml\nmultipart/x-zip zipx\ninvalid pdfx\ntext/csv csv\r\n") +
                             // A line longer than any read of it, an extension split across reads.
                             "application/x-long" + std::string(8173, ' ') + "lng #" + std::string(9000, 'c') + "\n" +
                             "image/gif\v\fgif");
    const struct {
        const char* declared;
        const char* name;
        const char* type;
    } cases[] = {
        {"image/png", "photo.png", "image/png"},
        {"IMAGE/JPEG; name=\"x.jpg\"", "photo.png", "image/jpeg"},
        {"application/octet-stream", "scan.pdf", "application/pdf"},
        {"", "Scan.PDF", "application/pdf"},
        {"  text/plain  ", "a.bin", "text/plain"},
        {"multipart/mixed; boundary=x", "notes.txt", "text/plain"},
        {"message/rfc822", "a.txt", "text/plain"},
        {"", "forward.eml", "application/octet-stream"},
        {"", "archive.zipx", "application/octet-stream"},
        {"text/html<script>", "page", "application/octet-stream"},
        {"text/", "a.png", "image/png"},
        {"/plain", "a.png", "image/png"},
        {"bogus", "a.unknown", "application/octet-stream"},
        {"", "pdf", "application/octet-stream"},
        {"", "a.pdfx", "application/octet-stream"},
        {"", "trailing.", "application/octet-stream"},
        {"", "table.CSV", "text/csv"},
        {"", "a.lng", "application/x-long"},
        {"", "a.ccc", "application/octet-stream"},
        {"", "last.gif", "image/gif"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AttachmentMediaType(c.declared, c.name, types.c_str()), c.type) << c.declared << " " << c.name;
    }
    // A types file that cannot be opened is no error: the lookup finds nothing and falls through
    // to the default type.
    EXPECT_EQ(AttachmentMediaType("", "a.pdf", (dir / "missing").c_str()), "application/octet-stream");
}

}  // namespace
