// The reply reader and the command writer, on a connection held in memory.
#include <gtest/gtest.h>

#include "formgate/mail/smtp/mail_timing.h"
#include "formgate/mail/smtp/smtp_command.h"
#include "formgate/mail/smtp/smtp_reply.h"
#include "formgate/mail/message/worker_exit.h"
#include "tests/mail/mail_test_job.h"
#include "tests/mail/memory_connection.h"

namespace {

// One row feeds the bytes of server to ReadReply through a connection in memory, which has nothing
// more to give after them. positive is the return value, 1 or 0, and replyLines the number of log
// entries, one for each line of the reply. A server that closes without a reply still leaves one
// entry.
struct ReplyCase {
    const char* title;
    std::string server;
    int positive;
    int replyLines;  // "MS - " entries
};

TEST(ReadReply, PositiveOnlyWhenTheLastLineBeginsWithTwoOrThree) {
    // A dash at the fourth place continues the reply whatever the code is, and the last line
    // decides: "550-no" followed by "250 yes" is positive. A line cut off by the close is judged
    // by what came, so "25" is positive too.
    const ReplyCase cases[] = {
        {"three-line greeting", "220-one\r\n220-two\r\n220 three\r\n", 1, 3},
        {"354 is positive", "354 go ahead\r\n", 1, 1},
        {"refusal", "550 no\r\n", 0, 1},
        {"dash at the fourth place of a refusal", "550-no\r\n250 yes\r\n", 1, 2},
        {"bare LF ends a line", "250 ok\n", 1, 1},
        {"garbage", "hello there\r\n", 0, 1},
        {"closed without a reply", "", 0, 1},
        {"closed in mid-line", "25", 1, 1},
    };
    for (const ReplyCase& c : cases) {
        MailTestJob t;
        MemoryConnection connection(c.server);
        // ReadReply returns 0 or 1, so -1 remains only if it threw before the assignment.
        int result = -1;
        EXPECT_EQ(WorkerExitCodeOf([&] { result = ReadReply(t.job, connection); }), 0) << c.title;
        EXPECT_EQ(result, c.positive) << c.title;
        std::string log = t.Log();
        int entries = 0;
        for (std::size_t at = log.find("MS - "); at != std::string::npos; at = log.find("MS - ", at + 1)) ++entries;
        EXPECT_EQ(entries, c.replyLines) << c.title << "\n" << log;
    }
}

TEST(ReadReply, TakesNothingBeyondTheReplysLastLineEnd) {
    MailTestJob t;
    // Both replies are there from the start. If the first call read ahead and dropped what it had
    // too much, the second would find nothing.
    MemoryConnection connection("250 first\r\n251 second\r\n");
    EXPECT_EQ(ReadReply(t.job, connection), 1);
    EXPECT_EQ(ReadReply(t.job, connection), 1);
    EXPECT_NE(t.Log().find("MS - 251 second\r\n"), std::string::npos);
    // The bytes were all at hand, so a wait would mean the reader asked for more after the end of
    // a reply.
    EXPECT_EQ(connection.idleWaits, 0);
}

TEST(ReadReply, ALongLineIsCutAndItsRestDropped) {
    MailTestJob t;
    std::string line = "550" + std::string(3997, 'x');
    MemoryConnection connection(line + "\r\n250 next\r\n");
    // The first call has to consume the line of 4000 characters up to its line end, though it
    // keeps only part of it. Otherwise the second call would start among the x and return 0.
    EXPECT_EQ(ReadReply(t.job, connection), 0);
    EXPECT_EQ(ReadReply(t.job, connection), 1) << "the rest of the long line is not a reply of its own";
    EXPECT_NE(t.Log().find("MS - 550xxx"), std::string::npos);
}

TEST(ReadReply, AClosedServerIsGivenUpAfterTheIdleSteps) {
    MailTestJob t;
    MemoryConnection connection("");
    EXPECT_EQ(ReadReply(t.job, connection), 0);
    // The connection counts the waits and does not time them, so the exact number can be checked.
    EXPECT_EQ(connection.idleWaits, kReplyIdleSteps);
}

TEST(ReadReply, AReceiveErrorEndsTheWorker) {
    MailTestJob t;
    MemoryConnection connection("250 ok\r\n");
    // Unlike a close, which gives an ordinary negative result, a receive error leaves ReadReply
    // through WorkerExit.
    connection.failReceiveAt = 2;
    EXPECT_EQ(WorkerExitCodeOf([&] { ReadReply(t.job, connection); }), kWorkerFailed);
    EXPECT_NE(t.Log().find("Socket Error, Ending Thread\n"), std::string::npos);
}

// At most kMaxReplyBytes and kMaxReplyLines: a reply just within them is read, one byte or one
// line more ends the worker with the entry and the cause.
TEST(ReadReply, AReplyBeyondItsLimitsEndsTheWorker) {
    const std::string line = "250-" + std::string(123, 'x') + "\r\n";  // 129 bytes
    // Lines of 129 bytes are added while 8 bytes stay free for the last line: 507 of them make
    // 65403 bytes. The last line then takes 4 + 127 + 2 = 133 bytes, which gives exactly 65536.
    // With 508 lines the reply stays below the limit of 512, so only the byte limit is tested.
    std::string bytesWithin;
    while (bytesWithin.size() + line.size() <= kMaxReplyBytes - 8) bytesWithin += line;
    bytesWithin += "250 " + std::string(kMaxReplyBytes - bytesWithin.size() - 6, 'y') + "\r\n";
    std::string linesWithin;
    // Starting from 1 gives 511 lines with a dash; the closing line in the table makes it 512.
    for (std::size_t i = 1; i < kMaxReplyLines; ++i) linesWithin += "250-x\r\n";
    struct {
        const char* title;
        std::string server;
        const char* limit;  // nullptr: within the limits
    } cases[] = {
        {"exactly the bytes allowed", bytesWithin, nullptr},
        {"one byte more", bytesWithin.substr(0, bytesWithin.size() - 2) + "y\r\n", "65536 bytes"},
        {"exactly the lines allowed", linesWithin + "250 x\r\n", nullptr},
        {"one line more", linesWithin + "250-x\r\n250 x\r\n", "512 lines"},
        {"one endless line", std::string(kMaxReplyBytes + 10, 'z'), "65536 bytes"},
    };
    for (const auto& c : cases) {
        MailTestJob t;
        MemoryConnection connection(c.server);
        int code = -1;
        // WorkerExit is caught here by hand because its cause is checked as well as its code.
        try {
            ReadReply(t.job, connection);
            code = 0;
        } catch (const WorkerExit& exit) {
            code = exit.code;
            // If a reply within the limits threw, limit would be null; the empty text then makes
            // the comparison fail without building a string from a null pointer.
            EXPECT_EQ(exit.cause, std::string("the server's reply had more than ") + (c.limit ? c.limit : "")) << c.title;
        }
        EXPECT_EQ(code, c.limit ? kWorkerFailed : 0) << c.title;
        if (c.limit) {
            EXPECT_NE(t.Log().find(std::string("The mail server's reply has more than ") + c.limit +
                                   "; the conversation was ended.\n"),
                      std::string::npos)
                << c.title;
        }
    }
}

struct CommandCase {
    const char* text;
    const char* wire;
};

TEST(SendCommand, EveryLineEndGoesOutAsCrLf) {
    // Each CR is dropped and each LF goes out as CR LF, so "HELO x\r\n" does not get a second CR.
    // Text without a line end gets none added.
    const CommandCase cases[] = {
        {"DATA\n", "DATA\r\n"},
        {"HELO x\r\n", "HELO x\r\n"},
        {"a\rb\n", "ab\r\n"},
        {"\n", "\r\n"},
        {"no line end", "no line end"},
    };
    for (const CommandCase& c : cases) {
        MemoryConnection connection("");
        EXPECT_EQ(SendCommand(connection, "%s", c.text), 1);
        EXPECT_EQ(connection.sent, c.wire) << c.text;
    }
}

TEST(SendCommand, KeepsAtMostTheCommandLimit) {
    MemoryConnection connection("");
    // The 3000 characters have to exceed kMaxCommand for the cut to show.
    SendCommand(connection, "%s", std::string(3000, 'c').c_str());
    EXPECT_EQ(connection.sent, std::string(kMaxCommand, 'c'));
}

}  // namespace
