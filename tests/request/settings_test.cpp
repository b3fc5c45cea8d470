/*
 * Checks the table of known settings and the reading of an INI file into a Settings. ReadSettings
 * collects the site's values, the recipient aliases and the form sections in one read; FindAlias
 * and FindFormSection then look names up in the result. SettingsOfForm lays one form section over
 * the site's values, and WidestUploadSettings combines the upload limits of the site and its
 * forms. Where a name occurs twice, the tests expect the first to count.
 */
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
        // Upper-cased because keys are looked up in any case: two names differing only in case
        // would be one key. `second` is false when the name was already in the set.
        EXPECT_TRUE(names.insert(platform::AsciiUpper(setting.name)).second) << setting.name;
        EXPECT_FALSE(setting.meaning.empty()) << setting.name;
        // A setting fills a text member or a number member, not both. It may have neither, but
        // then the next check forbids it in form sections.
        EXPECT_FALSE(setting.text != nullptr && setting.number != nullptr) << setting.name;
        EXPECT_TRUE(!setting.perForm || setting.text != nullptr || setting.number != nullptr)
            << setting.name << ": a form section sets a key through its member";
        EXPECT_FALSE(IsFormDirective(setting.name)) << setting.name << ": a key and a directive of one name";
    }
    ASSERT_NE(FindKnownSetting("log_level"), nullptr);
    EXPECT_EQ(FindKnownSetting("log_level")->name, "LOG_LEVEL");
    EXPECT_EQ(FindKnownSetting("NoSuchKey"), nullptr);
}

TEST(ReadSettings, OneReadOfTheFirstSection) {
    fgtest::TempDir dir;
    const std::string path = dir / "QUILPT.ini";
    // One trap per line: a foreign section first, a lower-case section name, blanks and quotes
    // around a value, a repeated key, text after a number, an empty value and a second
    // [Quillpost].
    fgtest::WriteFile(path,
                      "[Other]\nSMTP=other.example\n[quillpost]\n smtp = \"first.example\" \nSMTP=second.example\n"
                      "LOG_LEVEL=5 levels\nTEMP=\n[Quillpost]\nReferers=late.example\n");
    Settings settings = ReadSettings(path, "/current");
    EXPECT_EQ(settings.smtpHost, "first.example");  // the first key and the first section count
    EXPECT_EQ(settings.logLevel, 5);
    EXPECT_EQ(settings.tempDirectory, "");  // present but empty is not absent
    // The first [Quillpost] has no Referers, yet the second section is not used to fill the gap.
    EXPECT_EQ(settings.allowedReferrers, "");
    EXPECT_EQ(settings.templateDirectory, kDefaultTemplateDirectory);
}

TEST(ReadSettings, AListOfWebhookUrlsKeepsItsLongerLimit) {
    fgtest::TempDir dir;
    const std::string path = dir / "QUILPT.ini";
    // Two URLs of 318 characters and a blank make 637, far beyond the 259 at which ordinary values
    // are cut, so the common limit would lose the second URL.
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

TEST(ReadSettings, TheAliasesAndTheFormSectionsComeWithTheSameRead) {
    fgtest::TempDir dir;
    const std::string path = dir / "QUILPT.ini";
    // The form section stands before [Quillpost] to show that the order of sections does not
    // matter. Its names also vary in case and in the blank or tab after "Form".
    fgtest::WriteFile(path,
                      "[Form contact]\nRECIPIENT=sales\nMailFrom=forms@example.org\nSMTP=ignored.example\n"
                      "MaxUploads=9\nCharset=\n"
                      "[Quillpost]\nSMTP=mail.example\nMailFrom=site@example.org\nHoneypot=website\n"
                      "[recipients]\nsales = \"a@example.org, b@example.org\"\nSales=late@example.org\n"
                      "[Formless]\n[Form]\n[FORM  Contact]\nRECIPIENT=late\n[form\tOrder Form]\nSUBJECT=Order\n");
    const Settings site = ReadSettings(path, "/current");
    EXPECT_EQ(site.smtpHost, "mail.example");
    // Both spellings of "sales" stay in the list, and the lookup picks the first. Form sections
    // differ: there the repeated one is dropped while reading.
    ASSERT_EQ(site.aliases.size(), 2u);
    ASSERT_NE(FindAlias(site.aliases, "SALES"), nullptr);
    EXPECT_EQ(FindAlias(site.aliases, "SALES")->addresses, "a@example.org, b@example.org") << "the first counts";
    ASSERT_EQ(site.forms.size(), 2u) << "no [Formless], no nameless [Form], the second contact left out";
    const FormSection* contact = FindFormSection(site.forms, "CONTACT");
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(*contact->Find("recipient"), "sales");
    ASSERT_NE(FindFormSection(site.forms, "order form"), nullptr);
    // The whole name has to match; "order" is only the start of "Order Form".
    EXPECT_EQ(FindFormSection(site.forms, "order"), nullptr);

    const Settings form = SettingsOfForm(site, *contact);
    EXPECT_EQ(form.mailFrom, "forms@example.org");
    EXPECT_EQ(form.maxUploads, 9);
    EXPECT_EQ(form.charset, "") << "set empty is set";
    EXPECT_EQ(form.honeypotFields, "website") << "not set: the site's";
    EXPECT_EQ(form.smtpHost, "mail.example") << "no form sets the site's own keys";
}

TEST(WidestUploadSettings, TheLargestLimitsOfAnyForm) {
    Settings site;
    site.maxUploadBytes = 100;
    site.maxUploads = 3;
    site.uploadTypes = "pdf";
    EXPECT_EQ(WidestUploadSettings(site).uploadTypes, "pdf") << "without forms, the site's own";
    // What a form does not set, it takes from the site: "a" has 500 bytes and 3 uploads, "b" has
    // 100 bytes and 1 upload. The largest of each are 500 and 3.
    site.forms = {{"a", {{"MaxUploadBytes", "500"}, {"UploadTypes", "jpg png"}}}, {"b", {{"MaxUploads", "1"}}}};
    Settings widest = WidestUploadSettings(site);
    EXPECT_EQ(widest.maxUploadBytes, 500);
    EXPECT_EQ(widest.maxUploads, 3);
    // The site's list, then that of "a", then the one "b" inherits; repeats are not removed.
    EXPECT_EQ(widest.uploadTypes, "pdf,jpg png,pdf");
    // An empty list allows any type, so simply joining it to the others would still leave a
    // restriction.
    site.forms.push_back({"c", {{"UploadTypes", ""}}});
    EXPECT_EQ(WidestUploadSettings(site).uploadTypes, "") << "one form takes any type";
}

}  // namespace
