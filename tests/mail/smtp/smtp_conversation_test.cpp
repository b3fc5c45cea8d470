// The whole conversation on the worker thread against a scripted server: each failure path ends
// with its exit code and log entries, never a hang beyond the limits, and no temporary file stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "formgate/base/mail_job.h"
#include "formgate/mail/delivery/send_with_worker.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "formgate/mail/message/worker_exit.h"
#include "platform/stop_signal.h"
#include "tests/mail/hanging_port.h"
#include "tests/mail/mail_test_job.h"
#include "tests/mail/refusing_port.h"
#include "tests/mail/scripted_smtp_server.h"

namespace {

// The header drives the envelope of the runs made with the helper below: From gives the sender,
// and the three To addresses give the recipients b, c and d, in this order. The rules, log entries
// and counts further down name these addresses, so a change here has to be carried through to
// them.
constexpr const char* kHeader = "From: Ann <ann@x.org>\nTo: b@x.org, c@x.org, d@x.org\nSubject: Hello\n";

// Short idle steps, so a closed server is given up in well under a second per line.
MailTiming FastTiming() {
    // A zero step keeps the number of idle waits but takes away their length. The other times keep
    // their defaults, which is why a test of the time limit has to set workerWaitStep itself.
    MailTiming timing;
    timing.replyIdleStep = std::chrono::milliseconds(0);
    return timing;
}

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // The search goes on one character after the last hit, so overlapping hits count as well: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// What is left of a run once SendWithWorker has returned. leftFiles should be empty on every path,
// because the header and body files written for the run are to be gone by then, whether the mail
// was sent or not.
struct Conversation {
    int code;
    std::string log;
    std::vector<std::string> leftFiles;
};

// The job comes in by reference so that a test can set fields such as statusList before the run.
// The host and the three file fields are overwritten here, so setting those beforehand has no
// effect.
Conversation Converse(MailTestJob& t, const std::string& smtpHost, int limitSeconds = 60,
                      const MailTiming& timing = FastTiming()) {
    t.job.smtpHost = smtpHost;
    t.job.headerFile = t.WriteTempFile("header.TMP", kHeader);
    t.job.bodyFile = t.WriteTempFile("body.TMP", "NAME:  Ann\n");
    // Without a recipient list file the recipients come from the To line of kHeader.
    t.job.recipientListFile.clear();
    // The log and the directory are read only after this call, so that they show the state after
    // the last step, such as the reply to QUIT.
    int code = SendWithWorker(t.job, {}, limitSeconds, timing);
    return {code, t.Log(), t.TempFiles()};
}

std::string Loopback(const ScriptedSmtpServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }

struct ConversationCase {
    const char* title;
    std::string greeting;
    std::vector<ServerRule> rules;
    int code;
    std::vector<std::string> logEntries;
    bool dataSent;
};

TEST(SmtpConversation, EveryPathEndsWithItsCodeAndLogEntries) {
    // The first line has 4 + 3996 = 4000 characters and a dash at the fourth place, so the reply
    // ends only with "250 ok". If the overlong line upset the reader, the replies would slip
    // against the commands and the delivery would fail.
    const std::string longLine = "250-" + std::string(3996, 'x') + "\r\n250 ok\r\n";
    const ConversationCase cases[] = {
        {"plain delivery", "220 ready\r\n", {}, kWorkerSent,
         {"Connecting to Mail Server (127.0.0.1)...\n", "Connected!\n", "Sending: HELO ", "Now sending message originator.\n",
          "From: <ann@x.org>...\n", "To: <b@x.org>...\n", "Message Data Follows:\n", "Message Body Sent.\n",
          "MS - 221 bye\r\n"},
         true},
        {"three-line greeting", "220-one\r\n220-two\r\n220 three\r\n", {}, kWorkerSent,
         {"MS - 220-one\r\n", "MS - 220-two\r\n", "MS - 220 three\r\n"}, true},
        {"HELO refused goes on", "220 ready\r\n", {{"HELO", "501 bad name\r\n"}}, kWorkerSent,
         {"MS - 501 bad name\r\n", "From: <ann@x.org>...\n"}, true},
        {"MAIL FROM refused", "220 ready\r\n", {{"MAIL", "550 not you\r\n"}}, kWorkerSenderRefused,
         {"Error!\n", "Error sending mail from user [ann@x.org]\n"}, false},
        {"one of three recipients refused", "220 ready\r\n", {{"RCPT TO: <c@x.org>", "550 unknown\r\n"}}, kWorkerSent,
         {"Error sending mail to user [c@x.org]\n"}, true},
        {"all recipients refused", "220 ready\r\n", {{"RCPT", "550 unknown\r\n"}}, kWorkerFailed,
         {"No valid recipients.\n"}, false},
        {"DATA refused", "220 ready\r\n", {{"DATA", "554 no data\r\n"}}, kWorkerFailed,
         {"Mail Server Will Not Accept Message Data.\n"}, false},
        {"end of data refused", "220 ready\r\n", {{".", "552 too big\r\n"}}, kWorkerFailed,
         {"Mail Server Returned Error on EOM (End of Message).\n"}, true},
        {"greeting refused", "554 go away\r\n", {}, kWorkerFailed, {"Mail Server Not Accepting Messages."}, false},
        {"garbage instead of a greeting", "\x01garbage\x7f\r\n", {}, kWorkerFailed,
         {"Mail Server Not Accepting Messages."}, false},
        {"server closes at once", kCloseConnection, {}, kWorkerFailed, {"Mail Server Not Accepting Messages."}, false},
        {"server closes instead of replying", "220 ready\r\n", {{"MAIL", kCloseConnection}}, kWorkerSenderRefused,
         {"Error sending mail from user [ann@x.org]\n"}, false},
        {"server closes in mid-reply", "220 ready\r\n", {{"MAIL", "25" + kCloseConnection}}, kWorkerFailed,
         {"No valid recipients.\n"}, false},
        {"reply line of 4000 characters", "220 ready\r\n", {{"HELO", longLine}}, kWorkerSent,
         {"MS - 250-xxx", "MS - 250 ok\r\n", "From: <ann@x.org>...\n"}, true},
    };
    for (const ConversationCase& c : cases) {
        // Server and job are new for each case, so commands, log and files come from one run
        // alone.
        ScriptedSmtpServer server(c.greeting, c.rules);
        MailTestJob t;
        Conversation result = Converse(t, Loopback(server));
        EXPECT_EQ(result.code, c.code) << c.title << "\n" << result.log;
        // An entry only has to occur somewhere in the log; the order of the entries is not
        // checked.
        for (const std::string& entry : c.logEntries) {
            EXPECT_NE(result.log.find(entry), std::string::npos) << c.title << ": no '" << entry << "'\n" << result.log;
        }
        // The text after the macro is evaluated only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(result.leftFiles.empty()) << c.title << ": " << result.leftFiles.front();
        std::vector<std::string> commands = server.Commands();
        EXPECT_EQ(!server.Data().empty(), c.dataSent) << c.title;
        // A failed run ends without QUIT even when the data went out, as after "552 too big". The
        // comparison is with the whole command, not its beginning.
        bool quit = std::find(commands.begin(), commands.end(), "QUIT") != commands.end();
        EXPECT_EQ(quit, c.code == kWorkerSent) << c.title << ": QUIT only after a delivery";
    }
}

TEST(SmtpConversation, OneRefusedRecipientOfThreeStillDelivers) {
    ScriptedSmtpServer server("220 ready\r\n", {{"RCPT TO: <c@x.org>", "550 unknown\r\n"}});
    MailTestJob t;
    Conversation result = Converse(t, Loopback(server));
    EXPECT_EQ(result.code, kWorkerSent);
    EXPECT_EQ(Occurrences(result.log, "Success!\n"), 3) << "the sender and two recipients";
    // Four envelope commands get a verdict, MAIL FROM and three times RCPT TO, and they split into
    // three successes and one error. An entry written twice would show here.
    EXPECT_EQ(Occurrences(result.log, "Error!\n"), 1);
    std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RCPT TO: <b@x.org>"), 1);
    // This recipient comes after the refused one, so the count shows that the loop goes on past a
    // refusal, and that nobody is asked twice.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RCPT TO: <d@x.org>"), 1);
}

TEST(SmtpConversation, ASilentServerIsStoppedAtTheTimeLimit) {
    // With an empty greeting the connection stands but no reply comes. Only the time limit can end
    // this run, hence kWorkerStopped and not the kWorkerFailed of a server that closes.
    ScriptedSmtpServer server("");
    MailTestJob t;
    MailTiming timing = FastTiming();
    timing.workerWaitStep = std::chrono::milliseconds(4);  // a limit of 1 s waits 51 steps: about 0.2 s
    auto start = std::chrono::steady_clock::now();
    Conversation result = Converse(t, Loopback(server), 1, timing);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.code, kWorkerStopped);
    EXPECT_LT(took, std::chrono::seconds(2));
    // 51 steps of 4 ms make 204 ms, and a sleep is not shorter than asked, so 200 ms holds as the
    // lower bound. It shows that the limit was really waited out; the upper bound of 2 s leaves
    // room for a busy machine.
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_TRUE(result.leftFiles.empty());
}

TEST(SmtpConversation, AFastServerIsNotWaitedFor) {
    ScriptedSmtpServer server;
    MailTestJob t;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Converse(t, Loopback(server)).code, kWorkerSent);
    // The limit here is 60 s and workerWaitStep has its default, so the bound shows that the wait
    // ends soon after the worker does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(SmtpConversation, UnreachableServersFailWithTheirEntries) {
    struct Case {
        std::string host;
        std::string logEntry;
    };
    RefusingPort refusing;
    // The number is needed twice, in the host setting and in the expected entry. ERROR 111 there
    // is ECONNREFUSED as Linux numbers it.
    int port = refusing.Port();
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(port),
         "Could not connect to server (127.0.0.1), port (" + std::to_string(port) + ") -- ERROR 111\n"},
        // Empty labels fail inside the resolver, so no query leaves the machine.
        {"bad..host", "Server name (bad..host) could not be resolved.\n"},
    };
    for (const Case& c : cases) {
        MailTestJob t;
        std::vector<std::string> status;
        // The job holds only a pointer, so the list has to live until Converse has returned.
        t.job.statusList = &status;
        Conversation result = Converse(t, c.host);
        EXPECT_EQ(result.code, kWorkerFailed) << c.host;
        EXPECT_NE(result.log.find(c.logEntry), std::string::npos) << result.log;
        EXPECT_TRUE(result.leftFiles.empty()) << c.host;
        ASSERT_FALSE(status.empty());
        // This holds for bad..host too, so the status is set before the name is resolved. The
        // assertion above ends the test first if the list is empty, where front() would be
        // undefined.
        EXPECT_EQ(status.front(), "Connecting to Mail Server");
    }
}

// The report carries the cause where no reply tells it, for whoever keeps the message.
TEST(SmtpConversation, TheReportNamesTheCauseOfTheFailure) {
    // The servers are made before the table because their port numbers go into the expected texts.
    RefusingPort refusing;
    HangingPort hanging;
    ScriptedSmtpServer closing(kCloseConnection);
    ScriptedSmtpServer refusingGreeting("554 5.3.2 not now\r\n");
    // Each row fills just one of the two: the cause when no reply explains the failure, the reply
    // when the server gave one. With the 554 greeting the cause must therefore stay empty.
    struct Case {
        const char* title;
        std::string host;
        std::string cause;
        std::string reply;
    } cases[] = {
        {"refused", "127.0.0.1:" + std::to_string(refusing.Port()),
         "connection refused by 127.0.0.1:" + std::to_string(refusing.Port()), ""},
        {"never answered", "[::1]:" + std::to_string(hanging.Port()),
         "no answer from [::1]:" + std::to_string(hanging.Port()) + " within 1 s", ""},
        {"closed without a reply", Loopback(closing), "the mail server closed the connection without a reply", ""},
        {"a refusing greeting", Loopback(refusingGreeting), "", "554 5.3.2 not now"},
        {"a name that does not resolve", "bad..host", "the name bad..host does not resolve", ""},
    };
    for (const Case& c : cases) {
        MailTestJob t;
        t.job.smtpHost = c.host;
        // The limit of one second keeps the port that never answers short, and it appears in the
        // expected cause as "within 1 s".
        t.job.connectTimeLimit = 1;
        // Every case fails at the greeting at the latest, so the sender and the two callbacks only
        // have to be present; no case needs what they do.
        OutgoingMessage message{"a@x.org", [](SmtpConnection&, std::vector<std::string>&) { return 1; },
                                [](SmtpConnection&) {}};
        platform::StopSignal stop;
        DeliveryReport report;
        // This is the overload of the conversation itself, not the helper above: it runs without
        // SendWithWorker, returns the exit code and fills in the report.
        EXPECT_EQ(Converse(t.job, message, stop, FastTiming(), report), kWorkerFailed) << c.title;
        EXPECT_EQ(report.cause, c.cause) << c.title;
        EXPECT_EQ(report.reply, c.reply) << c.title;
    }
}

TEST(SmtpConversation, StatusListAndRecipientCounterFollowTheConversation) {
    ScriptedSmtpServer server;
    MailTestJob t;
    std::vector<std::string> status;
    std::string counter;
    t.job.statusList = &status;
    t.job.recipientCounter = &counter;
    Converse(t, Loopback(server));
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    // The whole list is compared, so an additional, missing or reordered status fails the test.
    // The connected entry carries the host with its port, unlike the log, which names the bare
    // address.
    std::vector<std::string> expected = {"Connecting to Mail Server", "Connected to Server (" + host + ")!",
                                         "Sending to: [b@x.org]", "Sending to: [c@x.org]", "Sending to: [d@x.org]"};
    EXPECT_EQ(status, expected);
    // The counter is text, and after three accepted recipients it stands at 3.
    EXPECT_EQ(counter, "3");
}

TEST(SplitHostPort, PortOnlyWhenValid) {
    struct Case {
        const char* setting;
        const char* host;
        int port;
    };
    // A port counts only as a number from 1 to 65535 after the host. Otherwise the setting stays
    // whole and the default 25 applies: "mail:0" and "mail:70000" keep their endings as part of
    // the host. Brackets come off only when the form is complete, so "[::1]" gives "::1" while
    // "[::1" and "[::1]x" stay as written. A bare "::1" is an address without a port, not a host
    // with port 1.
    const Case cases[] = {
        {"mailhost", "mailhost", 25}, {"127.0.0.1:2525", "127.0.0.1", 2525}, {"mail:0", "mail:0", 25},
        {"mail:x1", "mail:x1", 25},   {"mail:", "mail:", 25},                {"mail:70000", "mail:70000", 25},
        {"[::1]:2525", "::1", 2525},   {"[::1]", "::1", 25},                  {"::1", "::1", 25},
        {"[2001:db8::5]:587", "2001:db8::5", 587}, {"[::1]x", "[::1]x", 25},  {"[::1]:", "[::1]:", 25},
        {"[::1", "[::1", 25},
    };
    for (const Case& c : cases) {
        std::string host;
        // No row expects 0, so a port left unset shows up.
        int port = 0;
        SplitHostPort(c.setting, 25, host, port);
        EXPECT_EQ(host, c.host) << c.setting;
        EXPECT_EQ(port, c.port) << c.setting;
    }
}

}  // namespace
