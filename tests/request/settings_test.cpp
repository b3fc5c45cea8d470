#include "formgate/request/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formgate/request/settings_reader.h"
#include "platform/ascii.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(KnownSettings, EveryKeyOnceWithAMeaning) {
    std::set<std::string> names;
    for (const KnownSetting& setting : KnownSettings()) {
        EXPECT_TRUE(names.insert(platform::AsciiUpper(setting.name)).second) << setting.name;
        EXPECT_FALSE(setting.meaning.empty()) << setting.name;
        EXPECT_FALSE(setting.text != nullptr && setting.number != nullptr) << setting.name;
    }
    ASSERT_NE(FindKnownSetting("log_level"), nullptr);
    EXPECT_EQ(FindKnownSetting("log_level")->name, "LOG_LEVEL");
    EXPECT_EQ(FindKnownSetting("NoSuchKey"), nullptr);
}

TEST(ReadSettings, OneReadOfTheFirstSection) {
    fgtest::TempDir dir;
    const std::string path = dir / "QUILPT.ini";
    fgtest::WriteFile(path,
                      "[Other]\nSMTP=other.example\n[quillpost]\n smtp = \"first.example\" \nSMTP=second.example\n"
                      "LOG_LEVEL=5 levels\nTEMP=\n[Quillpost]\nReferers=late.example\n");
    Settings settings = ReadSettings(path, "/current");
    EXPECT_EQ(settings.smtpHost, "first.example");  // the first key and the first section count
    EXPECT_EQ(settings.logLevel, 5);
    EXPECT_EQ(settings.tempDirectory, "");  // present but empty is not absent
    EXPECT_EQ(settings.allowedReferrers, "");
    EXPECT_EQ(settings.templateDirectory, kDefaultTemplateDirectory);
}

TEST(ReadSettings, AListOfWebhookUrlsKeepsItsLongerLimit) {
    fgtest::TempDir dir;
    const std::string path = dir / "QUILPT.ini";
    const std::string urls = "https://a.example/" + std::string(300, 'a') + " https://b.example/" + std::string(300, 'b');
    fgtest::WriteFile(path, "[Quillpost]\nWebhook=" + urls + " " + std::string(2000, 'c') + "\nSMTP=" +
                                std::string(300, 's') + "\n");
    Settings settings = ReadSettings(path, "/current");
    EXPECT_EQ(settings.webhooks, (urls + " " + std::string(2000, 'c')).substr(0, kMaxWebhookList));
    EXPECT_EQ(settings.smtpHost, std::string(259, 's'));
    EXPECT_EQ(settings.webhookFormat, "json");
}

TEST(ReadSettings, FallbacksWithoutAFile) {
    Settings settings = ReadSettings("", std::string(400, 'd'));
    EXPECT_EQ(settings.tempDirectory, std::string(259, 'd')) << "cut like every value";
    EXPECT_EQ(settings.logLevel, 1);
    EXPECT_EQ(settings.pgpDirectory, kDefaultPgpDirectory);
    EXPECT_EQ(settings.smtpHost, kDefaultSmtpHost);
}

}  // namespace
