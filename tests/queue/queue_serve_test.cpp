// formgatectl queue serve from the outside: whole formgate runs spooling with Delivery=queue, the
// service as a process of its own, real aiosmtpd servers (and ones that hang, drip or drop the
// connection), judged by the mail received, the spool's files, the log and the exit status. The
// server down for 200 submissions, 20 SIGKILLs while 500 mails go out, two services and a queue run
// over 300 mails, damaged files, SIGHUP with a broken and a corrected QUILPT.ini, an unusable spool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/presence_lock.h"
#include "tests/mail/dkim_keys.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/mail/script_server.h"
#include "tests/mail/serve_process.h"
#include "tests/mail/spool_site.h"
#include "tests/mail/test_certificates.h"
#include "tests/store/store_fixture.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/webhook/webhook_receiver.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Text that a formgate run prints once it has accepted the form. With Delivery=queue it appears
// even while the mail server refuses connections, so finding it shows that the mail was spooled,
// not that it was delivered. The tests check it before waiting for mail, so a failed submission is
// reported there and not as a later timeout.
const char* const kSent = "Form Sent Successfully";

// Counts overlapping matches too, because each search resumes one character after the last hit:
// "aa" occurs twice in "aaa". The log phrases counted here cannot overlap themselves, so for them
// the result is the plain number of occurrences.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A spool site whose requests only spool (Delivery=queue), with the service's INI beside it.
class QueuedSite : public SpoolSite {
public:
    // Delivery=queue goes only into the settings of the site's requests. The service reads the
    // separate INI built by QueueIni, so a setting that both sides need, such as the webhook or
    // the store, has to be given to each of them.
    explicit QueuedSite(int smtpPort) : SpoolSite(smtpPort) { AddSettings("Delivery=queue\n"); }

    // Reads the file that the services in these tests get for their standard error. Where a test
    // starts several services, they all share this one path.
    std::string Errors() const { return fgtest::ReadFile(Dir() / "serve.err"); }

    // Starts the service and waits until it holds the spool (and so watches it).
    std::unique_ptr<ServeProcess> Serve(const std::string& ini, const std::vector<std::string>& arguments = {}) const {
        auto serve = std::make_unique<ServeProcess>(ini, Dir() / "serve.err", arguments);
        // Comparing the lock's holder with this process's own pid keeps another process's lock
        // from counting as readiness. A function that returns a value cannot use ASSERT, so after
        // 20 seconds without the lock the failure is recorded and the caller still gets the
        // process.
        EXPECT_TRUE(WaitFor([&] { return platform::PresenceHolder(Spool("service.lock")) == serve->Pid(); }, seconds(20)))
            << Errors();
        return serve;
    }

    // One spool file made by a real request, taken out of new/ as the model of copies.
    std::string Model() const {
        // Call this while new/ is empty and before a service runs: the file is picked as the first
        // entry in new/, and a running service could deliver it before it is read. If nothing was
        // spooled, at(0) throws, which ends the test instead of reading past the list.
        EXPECT_NE(Submit("model").output.find(kSent), std::string::npos) << Log();
        std::string path = Spool("new/" + Files("new").at(0));
        std::string model = fgtest::ReadFile(path);
        // Without the removal the model would be sent along with its copies, and tests that expect
        // exactly 500, 300 or 12 mails would see one more.
        fs::remove(path);
        return model;
    }
};

// Stops the service with SIGTERM: it must end with 0 within 10 seconds.
void Terminate(ServeProcess& serve, const QueuedSite& site) {
    // The clock starts before the signal, so the limit covers the whole shutdown. ASSERT in this
    // helper returns only from the helper; a test that calls it continues with its next line even
    // when the service has not ended.
    auto started = std::chrono::steady_clock::now();
    serve.Signal(SIGTERM);
    ASSERT_TRUE(serve.WaitForExit(seconds(10))) << "still running 10 s after SIGTERM\n" << site.Errors();
    EXPECT_EQ(serve.ExitStatus(), 0) << site.Errors();
    EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(10));
}

// Lists new/ first and reads the files afterwards, so a service still at work could remove one in
// between. Both callers therefore wait for the process to end first. An empty new/ counts as
// complete.
bool EveryFileComplete(const QueuedSite& site) {
    std::vector<std::string> waiting = site.Files("new");
    return std::all_of(waiting.begin(), waiting.end(),
                       [&](const std::string& id) { return Complete(fgtest::ReadFile(site.Spool("new/" + id))); });
}

TEST(QueueServe, DeliversAtOnceSignedOverOneConnectionWithRsetUntilQueueReuseMessages) {
    RealSmtpServer server;
    QueuedSite site(server.Port());
    DkimTestKey key = MakeDkimKey(site.Dir().Path(), "rsa");
    // A single lane makes the connection count predictable; with several, the twelve mails could
    // be spread over more connections and the totals below would not hold.
    std::unique_ptr<ServeProcess> serve = site.Serve(site.QueueIni(
        server.Port(), "QueueConnections=1\nQueueReuseMessages=5\nDKIM_Domain=example.org\nDKIM_Selector=forms\n"
                       "DKIM_KeyFile=" + key.keyFile + "\n"));
    // The service is looked up by pid in two ways, through queue status and through formgatectl
    // check, so both reports have to name this very process and not merely say that some service
    // runs.
    EXPECT_NE(site.Queue(server.Port(), {"status"}).output.find("Service: running (pid " + std::to_string(serve->Pid())),
              std::string::npos);
    fgtest::ProgramRun check;
    check.program = fgtest::BinPath("formgatectl");
    check.arguments = {"check", "--ini", site.Dir() / "queue.ini"};
    check.environment = {"PATH=/usr/bin:/bin"};
    EXPECT_NE(fgtest::RunProgram(check).output.find("queue service      running (pid " + std::to_string(serve->Pid()) + ")"),
              std::string::npos);

    ASSERT_NE(site.Submit("first").output.find(kSent), std::string::npos);
    auto spooled = std::chrono::steady_clock::now();
    // The wait allows 10 seconds, but the next check wants less than 2. A slow delivery is thus
    // reported as slow and the test goes on, while a missing one ends it.
    ASSERT_TRUE(WaitFor([&] { return server.MessageCount() == 1; }, seconds(10))) << site.Log();
    EXPECT_LT(std::chrono::steady_clock::now() - spooled, seconds(2)) << "not delivered at once";
    for (int i = 1; i < 12; ++i) ASSERT_NE(site.Submit("m" + std::to_string(i)).output.find(kSent), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return server.MessageCount() == 12; }, seconds(20))) << site.Log();

    std::string log = site.Log();
    // Twelve mails at five a connection make 5 + 5 + 2, so three connections. RSET is sent between
    // two mails on the same connection: 4 + 4 + 1 = 9. The total only works out if the connection
    // that carried the first mail stays open for the mails submitted after it.
    EXPECT_EQ(Count(log, "Connecting to Mail Server"), 3u) << "12 mails, 5 a connection";
    EXPECT_EQ(Count(log, "Sending: RSET"), 9u);
    std::multiset<std::string> received = Received(server);
    // Twelve distinct Message-IDs among twelve messages rule out one mail sent twice in place of
    // another.
    EXPECT_EQ(std::set(received.begin(), received.end()).size(), 12u);
    // With one lane and five mails a connection, message 7 is the second mail on the second
    // connection, so the signature is checked on a mail that follows both a reconnect and an RSET.
    EXPECT_EQ(VerifyDkim(site.Dir().Path(), server.Content(7), key), "True");
    EXPECT_NE(log.find("delivered to bob@y.org in "), std::string::npos);
    EXPECT_NE(site.Errors().find("delivered to bob@y.org"), std::string::npos) << "--foreground logs to standard error";
    Terminate(*serve, site);
    EXPECT_NE(site.Queue(server.Port(), {"status"}).output.find("Service: not running"), std::string::npos);
    EXPECT_TRUE(site.Files("new").empty());
}

TEST(QueueServe, KeepsItsTlsContextAndLogsInOncePerConnectionWithStartTls) {
    const std::string password = "correct horse battery";
    // The server insists on STARTTLS and on one user and password, so a mail can only arrive here
    // after both the handshake and the login have worked.
    RealSmtpServer server({"--cert", TestCertificate("server.pem"), "--key", TestCertificate("server.key"),
                           "--require-starttls", "--user", "site@y.org", "--password", password});
    QueuedSite site(server.Port());
    fgtest::WriteFile(site.Dir() / "password", password + "\n");
    fs::permissions(site.Dir() / "password", fs::perms::owner_read | fs::perms::owner_write);
    // The extra SMTP line addresses the server as localhost, since TLS clients announce host names
    // and not IP addresses; the server's list of announced names is what the test counts. One lane
    // and three mails a connection turn six mails into two connections, hence two handshakes and
    // two logins.
    std::unique_ptr<ServeProcess> serve = site.Serve(site.QueueIni(
        server.Port(), "SMTP=localhost:" + std::to_string(server.Port()) + "\nSMTP_Security=starttls\n"
                       "SMTP_User=site@y.org\nSMTP_PasswordFile=" + (site.Dir() / "password") + "\nCAFile=" +
                       TestCertificate("ca.pem") + "\nQueueConnections=1\nQueueReuseMessages=3\n"));
    for (int i = 0; i < 6; ++i) ASSERT_NE(site.Submit("tls" + std::to_string(i)).output.find(kSent), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return server.MessageCount() == 6; }, seconds(20))) << site.Log();
    EXPECT_EQ(Count(server.ServerNames(), "localhost\n"), 2u) << "a handshake per connection, three mails each";
    EXPECT_EQ(Count(server.Logins(), "\"mechanism\""), 2u) << server.Logins();
    for (int n = 1; n <= 6; ++n) EXPECT_NE(server.Record(n).find("\"tls\": true"), std::string::npos) << n;
    Terminate(*serve, site);
}

TEST(QueueServe, TwoHundredSubmissionsWhileTheServerIsDownArriveOnceEachWhenItIsBack) {
    // The port object sits in an optional so that it can be given up in the middle of the test
    // while its number lives on in port. The real server later has to listen on that same number,
    // because the service's INI already names it.
    std::optional<RefusingPort> down(std::in_place);
    const int port = down->Port();
    QueuedSite site(port);
    std::unique_ptr<ServeProcess> serve = site.Serve(site.QueueIni(port, "LOG_LEVEL=1\nQueueScanSeconds=1\n"));
    for (int i = 0; i < 200; ++i) {
        fgtest::ProgramResult result = site.Submit("down" + std::to_string(i));
        ASSERT_NE(result.output.find(kSent), std::string::npos) << i << result.output;
    }
    // The Message-IDs are taken while nothing can be delivered, so they form the full list to
    // compare with. As multisets, the two sides differ both when a mail is lost and when one
    // arrives twice.
    std::multiset<std::string> spooled = site.SpooledMessageIds();
    ASSERT_EQ(std::set(spooled.begin(), spooled.end()).size(), 200u);
    // A mail gets its file in state/ from a failed attempt. Waiting for all 200 before the server
    // comes back means that every delivery below is a retry and not a first try.
    ASSERT_TRUE(WaitFor([&] { return site.Files("state").size() == 200; }, seconds(30))) << "each tried once";

    // The order matters: the refusing port must be released before the server can bind the same
    // number.
    down.reset();
    RealSmtpServer server({"--port", std::to_string(port)});
    site.Age("state", std::chrono::minutes(2));  // the first retry is due a minute after the attempt
    ASSERT_TRUE(WaitFor([&] { return server.MessageCount() == 200; }, seconds(60))) << server.MessageCount();
    std::this_thread::sleep_for(milliseconds(1500));  // more than a rescan: nothing comes twice
    EXPECT_EQ(Received(server), spooled);
    // Delivery has to clear both directories; a file left in state/ would be the retry record of a
    // mail that no longer exists.
    EXPECT_TRUE(site.Files("new").empty());
    EXPECT_TRUE(site.Files("state").empty());
    Terminate(*serve, site);
}

// When each message arrived at the server, by its Message-ID.
std::multimap<std::string, fs::file_time_type> Receipts(const RealSmtpServer& server) {
    // A multimap keeps every receipt of a repeated Message-ID, which is what the search for mails
    // sent again needs. The arrival time is the modification time of the file in which the server
    // stored the message.
    std::multimap<std::string, fs::file_time_type> receipts;
    for (int n = 1; n <= server.MessageCount(); ++n) {
        std::string content = server.Content(n);
        // The leading line break ties the match to the start of a header line. The searched text
        // is 14 characters long, 2 for the line break and 12 for the name, colon and blank, so the
        // ID starts at that offset and runs to the next carriage return.
        std::size_t at = content.find("\r\nMessage-ID: ") + 14;
        receipts.emplace(content.substr(at, content.find('\r', at) - at),
                         fs::last_write_time(server.Dir() / ("message" + std::to_string(n) + ".eml")));
    }
    return receipts;
}

TEST(QueueServe, KilledTwentyTimesWhileDeliveringLosesNothingAndSendsAgainOnlyWhatTheServerHadTaken) {
    // A server that takes 10 ms over each mail before it stores it, so the kills fall all over
    // the delivery of the 500.
    RealSmtpServer server({"--data-delay", "0.01"});
    QueuedSite site(server.Port());
    site.SpoolCopies(site.Model(), 500);
    std::multiset<std::string> spooled = site.SpooledMessageIds();
    ASSERT_EQ(spooled.size(), 500u);
    std::string ini = site.QueueIni(server.Port(), "LOG_LEVEL=1\nQueueConnections=2\n");

    // The fixed seed repeats the same pauses on each run with the same standard library. They lie
    // between 20 and 200 ms, about 110 on average, so twenty make roughly 2.2 seconds, while 500
    // mails at 10 ms each need at least 2.5 seconds on two lanes. Some mails should therefore
    // still be waiting after the last kill.
    std::mt19937 random(25);
    std::uniform_int_distribution<int> pause(20, 200);
    std::vector<fs::file_time_type> kills;
    for (int k = 0; k < 20; ++k) {
        // Started directly and not through Serve, which would wait until the service holds the
        // spool. Here a kill may also strike while the service is still starting.
        ServeProcess serve(ini, site.Dir() / "serve.err");
        std::this_thread::sleep_for(milliseconds(pause(random)));
        // The time is noted just before the signal and on the file clock, because it is compared
        // with modification times further down.
        kills.push_back(fs::file_time_type::clock::now());
        serve.Signal(SIGKILL);
        // The directory is inspected only once the process is gone; until then files could still
        // move under the check.
        ASSERT_TRUE(serve.WaitForExit(seconds(10)));
        ASSERT_TRUE(EveryFileComplete(site)) << "a half-written file in new/ after kill " << k;
        ASSERT_TRUE(site.Files("failed").empty()) << k;
    }
    int duringKills = server.MessageCount();
    EXPECT_LT(duringKills, 500) << "the kills came too late to test anything";

    // One undisturbed run finishes what the kills left over. It is stopped before the receipts are
    // read, so no mail can arrive during the count.
    std::unique_ptr<ServeProcess> serve = site.Serve(ini);
    ASSERT_TRUE(WaitFor([&] { return site.Files("new").empty(); }, seconds(60))) << site.Files("new").size();
    Terminate(*serve, site);

    std::multimap<std::string, fs::file_time_type> receipts = Receipts(server);
    for (const std::string& id : spooled) EXPECT_GE(receipts.count(id), 1u) << id << " was lost";
    // Walks the receipts one Message-ID at a time: equal_range yields all receipts of an ID, and
    // the loop then jumps to the end of that group. An ID that was never spooled fails here as
    // well, which the loop above cannot notice.
    for (auto it = receipts.begin(); it != receipts.end();) {
        auto [first, end] = receipts.equal_range(it->first);
        EXPECT_TRUE(spooled.count(first->first)) << first->first;
        std::vector<fs::file_time_type> times;
        for (auto one = first; one != end; ++one) times.push_back(one->second);
        // The receipts of an ID are in the order of the message numbers, which need not be the
        // order of the file times, so they are sorted before neighbours are compared.
        std::sort(times.begin(), times.end());
        // A mail sent again was taken before a kill (the server stores it just before its 250;
        // the slack covers the server's own clock steps) and sent again after it.
        for (std::size_t i = 1; i < times.size(); ++i) {
            // Each pair of neighbouring receipts needs a kill of its own between them. Say copies
            // were stored at 1000 and 1400 ms: a kill at 960 fits, since 960 + 50 reaches 1000,
            // but kills at only 900 and 1500 do not, as 950 is too early and 1500 comes after the
            // second copy.
            EXPECT_TRUE(std::any_of(kills.begin(), kills.end(), [&](auto kill) {
                return times[i - 1] <= kill + milliseconds(50) && kill <= times[i];
            })) << first->first << " was sent twice with no kill between";
        }
        it = end;
    }
    // With two lanes, each kill can catch two mails that the server took but the service had not
    // yet struck off, so twenty kills allow 40 extra copies. The subtraction is unsigned: fewer
    // than 500 receipts wrap to a huge number and fail here too.
    EXPECT_LE(receipts.size() - 500, 20u * 2u) << "at most one mail per lane and kill";
    std::printf("%d mails arrived while the service was killed 20 times; %zu were sent twice\n", duringKills,
                receipts.size() - 500);
}

TEST(QueueServe, TwoServicesAndAQueueRunDeliverEachOfThreeHundredMailsOnce) {
    RealSmtpServer server;
    QueuedSite site(server.Port());
    site.SpoolCopies(site.Model(), 300);
    std::multiset<std::string> spooled = site.SpooledMessageIds();
    std::string ini = site.QueueIni(server.Port(), "LOG_LEVEL=1\n");
    // Both are started directly, as Serve waits until the lock names the new process and the lock
    // can name only one of the two at a time.
    ServeProcess first(ini, site.Dir() / "serve.err");
    ServeProcess second(ini, site.Dir() / "serve.err");
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"queue", "--ini", ini, "run"};
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult runResult = fgtest::RunProgram(run);
    EXPECT_EQ(runResult.exitStatus, 0) << runResult.errors;
    ASSERT_TRUE(WaitFor([&] { return site.Files("new").empty(); }, seconds(60))) << site.Files("new").size();
    // An empty new/ does not show that nobody is still sending a second copy, so the count waits
    // half a second more for stragglers.
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(Received(server), spooled);
    Terminate(first, site);
    Terminate(second, site);
}

TEST(QueueServe, AServerThatHangsDripsOrDropsTheConnectionHoldsOneLaneWhileTheOthersDeliver) {
    for (const char* mode : {"hang", "drip", "drop-after-data"}) {
        SCOPED_TRACE(mode);
        RealSmtpServer server;
        // The service talks to the proxy and the proxy to the real server, so the mail stored by
        // the server shows what got through, while the proxy's own list shows which connection was
        // spoiled.
        FaultProxy proxy(server.Port(), mode);
        QueuedSite site(proxy.Port());
        site.SpoolCopies(site.Model(), 12);
        std::multiset<std::string> spooled = site.SpooledMessageIds();
        std::string ini = site.QueueIni(proxy.Port(), "QueueConnections=3\nLOG_LEVEL=1\n");
        std::unique_ptr<ServeProcess> serve = site.Serve(ini);
        // Three lanes share twelve mails and one lane is stuck with a single mail, so the other
        // two must bring the server to 11. A fault that blocked the whole service would leave the
        // count lower until the wait runs out.
        ASSERT_TRUE(WaitFor([&] { return server.MessageCount() == 11; }, seconds(20)))
            << server.MessageCount() << " delivered; connections:\n" << proxy.Connections();
        EXPECT_EQ(Count(proxy.Connections(), "faulty"), 1u);
        ASSERT_EQ(site.Files("new").size(), 1u) << "the one on the spoiled connection waits";
        Terminate(*serve, site);
        // Terminate has just returned, so new/ is at rest and the mail left there must still be
        // whole. It must not have been judged a failure either, neither by a move to failed/ nor
        // by a counted attempt.
        EXPECT_TRUE(EveryFileComplete(site));
        EXPECT_TRUE(site.Files("failed").empty());
        EXPECT_TRUE(site.Files("state").empty()) << "an attempt abandoned at SIGTERM is not counted";
        EXPECT_NE(site.Log().find("left waiting: the service stopped during the attempt"), std::string::npos);

        site.Age("state", std::chrono::minutes(2));
        // The assignment replaces the ended service with a fresh one on the same INI and proxy.
        // The twelfth mail now gets through, and the comparison shows that the interrupted attempt
        // had not already left a copy at the server.
        serve = site.Serve(ini);
        ASSERT_TRUE(WaitFor([&] { return server.MessageCount() == 12; }, seconds(20))) << site.Log();
        EXPECT_EQ(Received(server), spooled) << "each once";
        Terminate(*serve, site);
    }
}

// A file in new/ under a fresh id, written in place (not renamed in).
std::string WriteIntoNew(const QueuedSite& site, int number, const std::string& bytes) {
    // The number must differ between the files of one test, because the seconds in front of it are
    // usually the same for all of them.
    std::string id = std::to_string(std::time(nullptr)) + ".00000000" + std::to_string(number) + "P2";
    fgtest::WriteFile(site.Spool("new/" + id), bytes);
    return id;
}

TEST(QueueServe, DamagedFilesGoToFailedWithTheReasonAndTheServiceGoesOn) {
    RealSmtpServer server;
    QueuedSite site(server.Port());
    // The sound file is made before the service starts, which would otherwise take it out of new/
    // first.
    std::string good = site.Model();
    std::unique_ptr<ServeProcess> serve = site.Serve(site.QueueIni(server.Port()));
    std::string noSender = good;
    // Cuts out the whole sender line with its line break. If "from a@b" starts at 10, its line
    // break is at 18, and 18 - 10 + 1 = 9 characters go, leaving the neighbouring lines intact.
    noSender.erase(noSender.find("from "), noSender.find('\n', noSender.find("from ")) - noSender.find("from ") + 1);
    // Three kinds of damage: a file cut off in the middle, bytes that are no spool file at all,
    // and a file whose end is intact but which lacks its sender.
    std::vector<std::string> damaged = {
        WriteIntoNew(site, 1, good.substr(0, good.size() / 2)),
        WriteIntoNew(site, 2, "\x01\x02garbage\xff\n\n" + std::string(500, '\x7f')),
        WriteIntoNew(site, 3, noSender),
    };
    ASSERT_NE(site.Submit("good").output.find(kSent), std::string::npos);
    // Three damaged files and a .reason file for each make six entries in failed/. The one message
    // at the server is the sound mail, submitted after the damaged files to show that they do not
    // block it.
    ASSERT_TRUE(WaitFor([&] { return site.Files("failed").size() == 6 && server.MessageCount() == 1; }, seconds(10)))
        << site.Log();
    for (const std::string& id : damaged) {
        EXPECT_TRUE(fgtest::ReadFile(site.Spool("failed/" + id + ".reason")).starts_with("damaged: ")) << id;
    }
    // A wait of zero milliseconds only asks whether the process has ended.
    EXPECT_FALSE(serve->WaitForExit(milliseconds(0))) << "the service goes on";
    Terminate(*serve, site);
}

TEST(QueueServe, SighupWithABrokenIniKeepsTheSettingsAndACorrectedOneServesTheNextMail) {
    RealSmtpServer first;
    RealSmtpServer second;
    QueuedSite site(first.Port());
    // A rescan interval of 60 seconds is far longer than the 10 second waits below, so prompt
    // delivery should not hinge on a rescan.
    std::string ini = site.QueueIni(first.Port(), "QueueScanSeconds=60\n");
    std::unique_ptr<ServeProcess> serve = site.Serve(ini);
    ASSERT_NE(site.Submit("before").output.find(kSent), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return first.MessageCount() == 1; }, seconds(10)));

    // The rejected settings point to the second server. Should the service take over any part of
    // them, the next mail would go there and the first server's count would fall short.
    std::string moved = "[Quillpost]\nSMTP=127.0.0.1:" + std::to_string(second.Port()) + "\nLOGFILE=" + (site.Dir() / "formgate.log") + "\n";
    struct Broken {
        const char* title;
        std::string ini;  // empty: no file at all
        const char* why;
    } cases[] = {
        {"no SpoolDir", moved, "sets no SpoolDir"},
        {"a number out of range", moved + "SpoolDir=" + site.Spool() + "\nQueueConnections=0\n", "QueueConnections=0 is not between"},
        {"another SpoolDir", moved + "SpoolDir=" + (site.Dir() / "other") + "\n", "SpoolDir cannot change"},
        {"no file", "", "cannot be read"},
    };
    int sent = 1;
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.ini.empty()) {
            fs::remove(ini);
        } else {
            fgtest::WriteFile(ini, c.ini);
        }
        // The log keeps the entries of earlier cases, so the count is taken before the signal and
        // the wait is for one more. Merely finding the phrase would succeed at once from the
        // second case on.
        std::size_t kept = Count(site.Log(), "the settings in use are kept");
        serve->Signal(SIGHUP);
        ASSERT_TRUE(WaitFor([&] { return Count(site.Log(), "the settings in use are kept") > kept; }, seconds(10)));
        EXPECT_NE(site.Log().find(c.why), std::string::npos) << site.Log();
        ASSERT_NE(site.Submit(c.title).output.find(kSent), std::string::npos);
        ASSERT_TRUE(WaitFor([&] { return first.MessageCount() == sent + 1; }, seconds(10))) << "the old settings serve it";
        ++sent;
    }
    // Writes the site's INI anew, now with the second server; the file is missing at this point
    // because the last case removed it.
    site.QueueIni(second.Port(), "QueueScanSeconds=60\n");
    serve->Signal(SIGHUP);
    ASSERT_TRUE(WaitFor([&] { return site.Log().find("read again; the next messages use it") != std::string::npos; },
                        seconds(10)));
    ASSERT_NE(site.Submit("after").output.find(kSent), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return second.MessageCount() == 1; }, seconds(10))) << site.Log();
    // The first server keeps its five mails, one from before the signals and one for each of the
    // four rejected INIs; only the mail after the accepted INI goes to the second.
    EXPECT_EQ(first.MessageCount(), sent);
    Terminate(*serve, site);
}

TEST(QueueServe, AnUnusableSpoolEndsTheServiceWithExitStatusOneAndTheReason) {
    RealSmtpServer server;
    {
        SCOPED_TRACE("a spool under a regular file");
        QueuedSite site(server.Port());
        // A regular file stands where the spool directory belongs, so no directories can be made
        // under it. The process is started directly, since Serve would wait 20 seconds for a lock
        // that is not coming.
        fgtest::WriteFile(site.Spool(), "not a directory");
        ServeProcess serve(site.QueueIni(server.Port()), site.Dir() / "serve.err");
        ASSERT_TRUE(serve.WaitForExit(seconds(10)));
        EXPECT_EQ(serve.ExitStatus(), 1);
        EXPECT_NE(site.Errors().find("cannot be used"), std::string::npos) << site.Errors();
    }
    {
        SCOPED_TRACE("new/ removed while it runs");
        QueuedSite site(server.Port());
        // Here Serve is the right start: the service must already be watching the spool when new/
        // disappears, or this would be one more failure at startup.
        std::unique_ptr<ServeProcess> serve = site.Serve(site.QueueIni(server.Port()));
        fs::remove_all(site.Spool("new"));
        ASSERT_TRUE(serve->WaitForExit(seconds(10)));
        EXPECT_EQ(serve->ExitStatus(), 1);
        EXPECT_NE(site.Errors().find("was removed or moved away"), std::string::npos) << site.Errors();
    }
    {
        SCOPED_TRACE("no SpoolDir");
        QueuedSite site(server.Port());
        std::string ini = site.Dir() / "bare.ini";
        fgtest::WriteFile(ini, "[Quillpost]\nSMTP=127.0.0.1:1\n");
        ServeProcess serve(ini, site.Dir() / "serve.err");
        ASSERT_TRUE(serve.WaitForExit(seconds(10)));
        EXPECT_EQ(serve.ExitStatus(), 1);
        EXPECT_NE(site.Errors().find("sets no SpoolDir"), std::string::npos) << site.Errors();
    }
}

TEST(QueueServe, TheSendmailProgramGetsEachMailOnceSigned) {
    // Nothing answers on the SMTP port that the site and the INI name, so the mails can only leave
    // through the Sendmail program.
    RefusingPort unused;
    QueuedSite site(unused.Port());
    DkimTestKey key = MakeDkimKey(site.Dir().Path(), "ed25519");
    std::string program = site.Dir() / "sendmail";
    // Each run of the script copies its input to a file named after the script and the shell's
    // process id, such as sendmail.4711.in, so separate runs do not overwrite one another.
    fgtest::WriteFile(program, "#!/bin/sh\ncat > \"$0.$$.in\"\n");
    fs::permissions(program, fs::perms::owner_all);
    std::unique_ptr<ServeProcess> serve = site.Serve(site.QueueIni(
        unused.Port(), "Sendmail=" + program + "\nDKIM_Domain=example.org\nDKIM_Selector=forms\nDKIM_KeyFile=" + key.keyFile + "\n"));
    for (int i = 0; i < 5; ++i) ASSERT_NE(site.Submit("s" + std::to_string(i)).output.find(kSent), std::string::npos);
    auto inputs = [&] {
        std::vector<std::string> found;
        for (const std::string& name : fgtest::ListDirectory(site.Dir().Path())) {
            if (name.starts_with("sendmail.") && name.ends_with(".in")) found.push_back(site.Dir() / name);
        }
        return found;
    };
    // The shell creates the file before cat has filled it, so five files alone do not mean five
    // whole mails. The wait also requires new/ to be empty, which means the service is done with
    // every run.
    ASSERT_TRUE(WaitFor([&] { return inputs().size() == 5 && site.Files("new").empty(); }, seconds(20))) << site.Log();
    std::set<std::string> marks;
    for (const std::string& input : inputs()) {
        std::string text = fgtest::ReadFile(input);
        EXPECT_TRUE(text.starts_with("DKIM-Signature: ")) << text.substr(0, 80);
        // Nine characters from the mark are its 7-character label and the two characters of the
        // submission, "s0" to "s4". Five different marks in five files mean that no mail was
        // handed over twice in place of another.
        marks.insert(text.substr(text.find("MARK:  "), 9));
    }
    EXPECT_EQ(marks.size(), 5u);
    Terminate(*serve, site);
}

TEST(QueueServe, AMailMovedToFailedGivesOneNoticeWithoutTheFormsContentAndAFailedNoticeGivesNone) {
    {
        SCOPED_TRACE("the mail refused, the notice taken");
        RealSmtpServer server({"--rcpt-reply", "550 5.1.1 No such user here", "--rcpt-reply-for", "bob@y.org"});
        QueuedSite site(server.Port());
        std::unique_ptr<ServeProcess> serve =
            site.Serve(site.QueueIni(server.Port(), "QueueAlertRecipient=owner@y.org\nQueueScanSeconds=1\n"));
        ASSERT_NE(site.Submit("private words of the visitor").output.find(kSent), std::string::npos);
        ASSERT_TRUE(WaitFor([&] { return server.MessageCount() == 1 && site.Files("new").empty(); }, seconds(10)))
            << site.Log();
        std::this_thread::sleep_for(milliseconds(1500));  // more than a rescan: no second notice
        EXPECT_EQ(server.MessageCount(), 1);
        std::vector<std::string> failed = site.Files("failed");
        // The failed mail and its .reason file. The id is taken from the first entry, which relies
        // on the listing being in name order, where the id comes before the same id with a suffix.
        ASSERT_EQ(failed.size(), 2u);
        const std::string& id = failed[0];
        EXPECT_NE(server.Record(1).find("\"rcpt_tos\": [\"owner@y.org\"]"), std::string::npos) << server.Record(1);
        std::string notice = server.Content(1);
        for (const std::string& text : {id, std::string("bob@y.org"), std::string("550 5.1.1 No such user here"),
                                        "formgatectl queue retry " + id, std::string("Subject: formgate: mail ")}) {
            EXPECT_NE(notice.find(text), std::string::npos) << text << "\n" << notice;
        }
        EXPECT_EQ(notice.find("private words"), std::string::npos) << "the form's content is never in a notice";
        EXPECT_EQ(notice.find("MARK"), std::string::npos);
        Terminate(*serve, site);
    }
    {
        SCOPED_TRACE("the notice refused too");
        // Without an address to limit it, the refusal meets every recipient, the owner included.
        RealSmtpServer server({"--rcpt-reply", "550 5.7.1 Nobody here"});
        QueuedSite site(server.Port());
        std::unique_ptr<ServeProcess> serve =
            site.Serve(site.QueueIni(server.Port(), "QueueAlertRecipient=owner@y.org\nQueueScanSeconds=1\n"));
        ASSERT_NE(site.Submit("one").output.find(kSent), std::string::npos);
        // Four entries are the mail and its notice, each with a .reason file. If a failed notice
        // caused a notice of its own, further files would show up during the pause, which is
        // longer than the one second between rescans.
        ASSERT_TRUE(WaitFor([&] { return site.Files("failed").size() == 4 && site.Files("new").empty(); }, seconds(10)))
            << site.Log();
        std::this_thread::sleep_for(milliseconds(1500));
        EXPECT_EQ(site.Files("failed").size(), 4u) << "a notice's failure is told to nobody";
        EXPECT_TRUE(site.Files("new").empty());
        EXPECT_EQ(server.MessageCount(), 0);
        Terminate(*serve, site);
    }
}

TEST(QueueServe, TheStoreNotesEachMailTheServiceDeliversOrGivesUp) {
    RealSmtpServer server({"--rcpt-reply", "550 5.1.1 No such user here", "--rcpt-reply-for", "nobody@y.org"});
    StoreUnderTest store(StoreKind::kSqlite);
    QueuedSite site(server.Port());
    site.AddSettings(store.IniLines());
    ASSERT_NE(site.Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}}).output.find(kSent), std::string::npos)
        << site.Log();
    ASSERT_NE(site.Post({{"EMAIL", "zoe@x.org"}, {"RECIPIENT", "nobody@y.org"}}).output.find(kSent), std::string::npos);
    // Opens the store afresh on each call, so it sees what other processes have written since. The
    // map is keyed by sender, so the two submissions must come from different addresses.
    auto states = [&] {  // by the sender, whose mail went to bob@ and nobody@
        std::map<std::string, DeliveryState> found;
        store.Open(StoreOpening::kExisting)->ForEach({}, [&](const Submission& s) { found[s.email] = s.state; });
        return found;
    };
    EXPECT_EQ(states(), (std::map<std::string, DeliveryState>{{"ann@x.org", DeliveryState::kSpooled},
                                                              {"zoe@x.org", DeliveryState::kSpooled}}));

    std::unique_ptr<ServeProcess> serve = site.Serve(site.QueueIni(server.Port(), store.IniLines()));
    // new/ empties in both outcomes, as a delivered mail is removed and a refused one moves to
    // failed/. The service is then stopped before the store is read, so it has finished its own
    // writes by then.
    ASSERT_TRUE(WaitFor([&] { return site.Files("new").empty(); }, seconds(10))) << site.Log();
    Terminate(*serve, site);
    EXPECT_EQ(states(), (std::map<std::string, DeliveryState>{{"ann@x.org", DeliveryState::kSent},
                                                              {"zoe@x.org", DeliveryState::kFailed}}));
}

TEST(QueueServe, AQueuedRequestSpoolsItsWebhookPostUntriedAndTheServicePostsItBesideTheMail) {
    RealSmtpServer server;
    WebhookReceiver receiver;
    QueuedSite site(server.Port());
    // The same lines go to the request, which has to know that there is a post to spool, and to
    // the service, which sends it. The CA file lets the sender verify the receiver's certificate.
    const std::string webhook = "Webhook=" + receiver.Url("/ok/json") + "\nCAFile=" + ReceiverCaFile() + "\n";
    site.AddSettings(webhook);
    ASSERT_NE(site.Submit("both").output.find(kSent), std::string::npos) << site.Log();
    EXPECT_TRUE(receiver.Posts().empty()) << "the request posted";
    ASSERT_EQ(site.Files("new").size(), 2u) << "the mail and the post, spooled";

    std::unique_ptr<ServeProcess> serve = site.Serve(site.QueueIni(server.Port(), webhook));
    ASSERT_TRUE(WaitFor([&] { return site.Files("new").empty(); }, seconds(20))) << site.Log();
    EXPECT_EQ(server.MessageCount(), 1);
    // Must be an ASSERT, because the next lines index the first post.
    ASSERT_EQ(receiver.Posts().size(), 1u);
    EXPECT_EQ(receiver.Posts()[0].shape, "valid");
    EXPECT_NE(receiver.Posts()[0].body.find("\"both\""), std::string::npos);
    Terminate(*serve, site);
}

}  // namespace
