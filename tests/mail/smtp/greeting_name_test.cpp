// The name formgate gives with HELO (and the domain of its Message-ID) in whole runs against a
// real SMTP server: HeloName when set; else the host's full name from the resolver (the oracle
// is `hostname -f`); else the domain of MailFrom; else the address literal of this end of the
// connection. Never a bare short name, which servers refuse and spam filters score.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "formgate/mail/smtp/greeting_name.h"
#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/run_program.h"

namespace {

// The resolver's full name of this host, as `hostname -f` reports it, when it has a dot.
std::string FullHostName() {
    fgtest::ProgramRun run;
    run.program = "/bin/hostname";
    run.arguments = {"-f"};
    std::string name = fgtest::RunProgram(run).output;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    return name.find('.') != std::string::npos ? name : "";
}

std::string Field(const std::string& record, const std::string& name) {
    std::smatch found;
    if (!std::regex_search(record, found, std::regex("\"" + name + "\": \"([^\"]*)\""))) return "(none)";
    return found[1];
}

TEST(GreetingName, NeverABareShortName) {
    const std::string full = FullHostName();
    const struct {
        const char* name;
        std::string settings;
        std::string helo;
        std::string messageIdDomain;
    } cases[] = {
        {"HeloName set", "HeloName=forms.example.net\n", "forms.example.net", full.empty() ? "localhost" : full},
        {"MailFrom set", "MailFrom=forms@example.org\n", full.empty() ? "example.org" : full, "example.org"},
        {"neither", "", full.empty() ? "[127.0.0.1]" : full, full.empty() ? "localhost" : full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSmtpServer server;
        FormSite site(server.Port(), "", "", c.settings);
        const fgtest::ProgramResult result = site.Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}});
        ASSERT_EQ(server.MessageCount(), 1) << result.output << site.Log();
        const std::string record = server.Record(1);
        EXPECT_EQ(Field(record, "helo"), c.helo);
        EXPECT_NE(site.Log().find("Sending: HELO " + c.helo + "\n"), std::string::npos) << site.Log();
        const std::vector<std::string> ids = server.HeaderOfEach("Message-ID");
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_TRUE(ids[0].ends_with("@" + c.messageIdDomain + ">")) << ids[0];
    }
}

TEST(GreetingName, AddressLiteralsAsRfc5321WritesThem) {
    platform::IpAddress v4;
    platform::IpAddress v6;
    ASSERT_TRUE(platform::ParseAddressLiteral("192.0.2.1", &v4));
    ASSERT_TRUE(platform::ParseAddressLiteral("2001:db8::1", &v6));
    EXPECT_EQ(AddressLiteral(v4), "[192.0.2.1]");
    EXPECT_EQ(AddressLiteral(v6), "[IPv6:2001:db8::1]");
}

}  // namespace
