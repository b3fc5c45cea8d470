// The header file readers and the envelope: sender choice, recipient list, temporary files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "formgate/base/unique_file.h"
#include "formgate/mail/smtp/envelope.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/worker_exit.h"
#include "tests/mail/mail_test_job.h"
#include "tests/mail/memory_connection.h"
#include "tests/support/file_io.h"

namespace {

struct FindCase {
    const char* title;
    const char* header;
    const char* name;
    int found;
    const char* value;
};

// A name with its line end straight after the colon is passed over, and the search goes on to the
// next line of that name. One blank after the colon is enough to make it a find with an empty
// value.
TEST(FindHeaderValue, MatchesNamesWithoutCaseAndSkipsBareLines) {
    const FindCase cases[] = {
        {"display name kept whole", "From: Ann <ann@x.org>\n", "from", 1, "Ann <ann@x.org>"},
        {"line end only does not count", "X-Sender:\nX-Sender: two\n", "X-Sender", 1, "two"},
        {"blank value is an empty find", "X-Sender: \n", "X-Sender", 1, ""},
        {"blanks after the colon dropped", "Subject:   a: b\r\n", "SUBJECT", 1, "a: b"},
        {"name ended by a blank", "From ann@x.org\n", "From", 1, "ann@x.org"},
        {"absent name", "To: a@x\n", "From", 0, ""},
    };
    for (const FindCase& c : cases) {
        MailTestJob t;
        t.job.headerFile = t.WriteTempFile("h", c.header);
        std::string value;
        EXPECT_EQ(FindHeaderValue(ReadHeaderFile(t.job.headerFile), c.name, value), c.found) << c.title;
        EXPECT_EQ(value, c.value) << c.title;
    }
    // A header file that cannot be read counts as one without the header: nothing is found and the
    // worker is not ended.
    MailTestJob t;
    t.job.headerFile = t.dir / "missing";
    std::string value;
    EXPECT_EQ(FindHeaderValue(ReadHeaderFile(t.job.headerFile), "From", value), 0);
}

// Blanks and colons before a name are skipped, so "  :From: x" gives From. Unlike the search
// above, X-Empty with nothing after its colon is still a line here, with an empty value.
TEST(ParseHeaderLine, SplitsNameAndValueAndPassesOverNamelessLines) {
    MailTestJob t;
    std::string longValue(2500, 'v');
    std::string path = t.WriteTempFile("h", "  :From: x\n\nSubject:   a: b\r\nX-Empty:\nLong: " + longValue + "\n");
    std::vector<std::pair<std::string, std::string>> lines;
    std::string name, value;
    HeaderFile header = ReadHeaderFile(path);
    for (std::size_t i = 0; i < header.pieces.size(); ++i) {
        // A line too long for one piece goes on in the next. StartsLine passes over those
        // continuations, which could otherwise be taken for headers of their own.
        if (StartsLine(header, i) && ParseHeaderLine(header.pieces[i], name, value)) lines.emplace_back(name, value);
    }
    ASSERT_EQ(lines.size(), 4u) << "the rest of a long line is no line of its own";
    EXPECT_EQ(lines[0], std::make_pair(std::string("From"), std::string("x")));
    EXPECT_EQ(lines[1], std::make_pair(std::string("Subject"), std::string("a: b")));
    EXPECT_EQ(lines[2], std::make_pair(std::string("X-Empty"), std::string()));
    // The six bytes taken off are "Long: ", which share the first piece with the value.
    EXPECT_EQ(lines[3].second.size(), kMaxHeaderFileLine - 6) << "a long line gives its first piece";
}

struct AddressCase {
    const char* value;
    const char* list;
};

// Commas and semicolons separate the addresses, and empty entries write no line. Brackets in the
// wrong order, as in "a>b<c", give no address, while a lone closing bracket leaves the entry as it
// is.
TEST(WriteAddressList, OneLinePerAddress) {
    const AddressCase cases[] = {
        {"a@x, b@y; c@z", "a@x\nb@y\nc@z\n"},
        {";,;", ""},
        {"  a@x  ", "a@x\n"},
        {"<>", ""},
        {"Ann <ann@x>; Bob Lee <bob@y>", "ann@x\nbob@y\n"},
        {"a>b<c", ""},
        {"no brackets > here", "no brackets > here\n"},
    };
    for (const AddressCase& c : cases) {
        MailTestJob t;
        std::string path = t.dir / "list";
        int count = 0;
        {
            // The inner block closes the file, so that buffered lines are on disk before the list
            // is read back.
            UniqueFile file = OpenFile(path, "w");
            count = WriteAddressList(file.get(), c.value);
        }
        std::string list = fgtest::ReadFile(path);
        EXPECT_EQ(list, c.list) << c.value;
        // The returned count must agree with the lines written, including 0 for values that hold
        // no address.
        EXPECT_EQ(count, static_cast<int>(std::count(list.begin(), list.end(), '\n'))) << c.value;
    }
}

struct SenderCase {
    const char* value;
    const char* jobSender;
    std::string sender;
};

// Empty brackets are not the same as an empty value: "<>" gives an empty sender and does not fall
// back to the job's, while "" does. In "a>b<c@d" the opening bracket is never closed and stays in
// the result.
TEST(ChooseSender, BracketsThenValueThenJobThenFallback) {
    const SenderCase cases[] = {
        {"Ann <ann@x>", "", "ann@x"},
        {"a>b<c@d", "", "<c@d"},
        {"plain@x", "job@x", "plain@x"},
        {"", "job@x", "job@x"},
        {"", "", kFallbackSender},
        {"<>", "job@x", ""},
    };
    for (const SenderCase& c : cases) EXPECT_EQ(ChooseSender(c.value, c.jobSender), c.sender) << c.value;
}

// RFC 5322: brackets inside a quoted display name or a comment are text, never the address.
TEST(ChooseSender, TheAngleAddressOutsideQuotedStringsAndComments) {
    const SenderCase cases[] = {
        {"\"Ann \\\"Boss\\\" Lee, <evil@evil.test>\" <forms@example.org>", "", "forms@example.org"},
        {"\"<evil@evil.test>\" <forms@example.org>", "", "forms@example.org"},
        {"(<evil@evil.test>) Ann <ann@x>", "", "ann@x"},
        {"(nested (<evil@evil.test>) comment) <ann@x>", "", "ann@x"},
        {"(\\) <evil@evil.test>) <ann@x>", "", "ann@x"},
        {"(<evil@evil.test>)ann@x", "", "ann@x"},
        {"ann@x (Ann <evil@evil.test>)", "", "ann@x"},
        {"<\"a>b\"@x>", "", "\"a>b\"@x"},
        {"\"<evil@evil.test>\"", "job@x", "\"<evil@evil.test>\""},
        {"(only a comment <evil@evil.test>)", "job@x", "job@x"},
        {"\"unclosed <evil@evil.test>", "", "\"unclosed <evil@evil.test>"},
    };
    for (const SenderCase& c : cases) EXPECT_EQ(ChooseSender(c.value, c.jobSender), c.sender) << c.value;
}

// The site's sender beats even X-Sender, which comes first among the headers. The second part
// shows that it is cut at a control character, so a setting with a tab cannot add a parameter to
// the sender either.
TEST(PrepareEnvelope, TheSiteSenderIsTheSenderWhateverTheHeaderSays) {
    MailTestJob t;
    t.job.siteSender = "forms@example.org";
    t.job.headerFile = t.WriteTempFile("h", "X-Sender: <evil@evil.test>\nFrom: \"x\" <evil@evil.test>\nTo: r@x\n");
    std::string sender;
    PrepareEnvelope(t.job, ReadHeaderFile(t.job.headerFile), sender);
    EXPECT_EQ(sender, "forms@example.org");
    t.job.siteSender = "forms@example.org\tSIZE=1";
    PrepareEnvelope(t.job, ReadHeaderFile(t.job.headerFile), sender);
    EXPECT_EQ(sender, "forms@example.org") << "a control character ends it, as it ends a header's address";
}

struct EnvelopeCase {
    const char* title;
    std::string header;
    std::string sender;
    const char* list;
};

// The order is X-Sender, From, Hidden-Sender, then the job's sender, and a blank X-Sender does not
// stop the search. Recipients are gathered from every To, Cc, Bcc and Hidden-To line in file
// order. "CC: <>" adds nothing, and the address in Subject is not taken.
TEST(PrepareEnvelope, SenderPrecedenceAndRecipientLines) {
    const EnvelopeCase cases[] = {
        {"X-Sender first", "X-Sender: xs@a\nFrom: f@a\nHidden-Sender: h@a\nTo: r@x\n", "xs@a", "r@x\n"},
        {"empty X-Sender counts as absent", "X-Sender:  \nFrom: Ann <f@a>\nTo: r@x\n", "f@a", "r@x\n"},
        {"Hidden-Sender last", "Hidden-Sender: h@a\n", "h@a", ""},
        {"job sender without lines", "To: r@x\n", "job@x", "r@x\n"},
        {"every recipient header in any case",
         "to: a@x\nTo: b@x\nTO: c@x; d@x\nCC: <>\nBCC: e@x\nHidden-To: f@x\nSubject: g@x\n", "job@x",
         "a@x\nb@x\nc@x\nd@x\ne@x\nf@x\n"},
        {"sender cut to its limit", "From: " + std::string(300, 's') + "\n", std::string(kMaxSender, 's'), ""},
    };
    for (const EnvelopeCase& c : cases) {
        MailTestJob t;
        t.job.sender = "job@x";
        t.job.headerFile = t.WriteTempFile("h", c.header);
        std::string sender;
        // The call runs under WorkerExitCodeOf because PrepareEnvelope ends the worker on failure;
        // 0 means that it came back normally.
        EXPECT_EQ(WorkerExitCodeOf([&] { PrepareEnvelope(t.job, ReadHeaderFile(t.job.headerFile), sender); }), 0) << c.title;
        EXPECT_EQ(sender, c.sender) << c.title;
        EXPECT_EQ(fgtest::ReadFile(t.job.recipientListFile), c.list) << c.title;
        EXPECT_NE(t.Log().find("QPAPI - TEMP FILE '" + t.job.recipientListFile + "'\n"), std::string::npos);
    }
}

struct EnvelopeFailureCase {
    const char* title;
    const char* header;  // nullptr: no header file
    bool missingTempDirectory;
    int exitCode;
    const char* logEntry;
};

// The empty sender and the missing header file end the worker with one code, and a temporary file
// that cannot be created with another. The log entry tells the first two apart.
TEST(PrepareEnvelope, FailuresEndTheWorker) {
    const EnvelopeFailureCase cases[] = {
        {"brackets enclose nothing", "From: <>\nTo: a@x\n", false, kWorkerFailed, "Fatal Error: No Sender Specified.\n"},
        {"no header file", nullptr, false, kWorkerFailed, "Cannot open Header File."},
        {"no temporary directory", "To: a@x\n", true, kWorkerTempFileFailed,
         "Could not Create temporary file, please specify path for TEMP files."},
    };
    for (const EnvelopeFailureCase& c : cases) {
        MailTestJob t;
        t.job.headerFile = c.header ? t.WriteTempFile("h", c.header) : t.dir / "missing";
        // The parent directories do not exist either, so no file can be created there.
        if (c.missingTempDirectory) t.job.tempDirectory = t.dir / "no/such/dir";
        std::string sender;
        EXPECT_EQ(WorkerExitCodeOf([&] { PrepareEnvelope(t.job, ReadHeaderFile(t.job.headerFile), sender); }), c.exitCode) << c.title;
        EXPECT_NE(t.Log().find(c.logEntry), std::string::npos) << c.title << "\n" << t.Log();
    }
}

// A list file already named in the job is used as it is: b@x from the To line is not added and the
// name stays the same. The call returns 1.
TEST(PrepareEnvelope, KeepsAListTheCallerBrings) {
    MailTestJob t;
    t.job.headerFile = t.WriteTempFile("h", "From: a@x\nTo: b@x\n");
    t.job.recipientListFile = t.WriteTempFile("list", "mine@x\n");
    std::string sender;
    EXPECT_EQ(PrepareEnvelope(t.job, ReadHeaderFile(t.job.headerFile), sender), 1);
    EXPECT_EQ(t.job.recipientListFile, t.dir / "list");
    EXPECT_EQ(fgtest::ReadFile(t.job.recipientListFile), "mine@x\n");
}

TEST(CreateMailTempFile, UsesTheSystemDirectoryWhenTheJobNamesNone) {
    MailTestJob t;
    fgtest::TempDir system;
    const char* saved = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", system.Path().c_str(), 1);
    t.job.tempDirectory.clear();
    std::string path;
    CreateMailTempFile(t.job, path);
    // Put back before the checks, because later tests in this process would otherwise use a
    // directory that belongs to this one. A variable that was not set is removed again, not left
    // empty.
    saved ? setenv("TMPDIR", savedValue.c_str(), 1) : unsetenv("TMPDIR");
    // A result of 0 from rfind with start 0 means that the path begins with this text.
    EXPECT_EQ(path.rfind(system.Path() + "/HAR", 0), 0u) << path;
    EXPECT_TRUE(path.ends_with(".TMP")) << path;
    EXPECT_TRUE(fgtest::FileExists(path));
}

}  // namespace
