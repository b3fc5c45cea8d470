// The installer's small rules: where the cabinets are looked for, how a chosen folder becomes the
// directory to create and back, when the progress bar is full, which letter a label's accelerator is, and
// which values QUILPT.INI cannot hold, and where the directory dialog sends the program.
#include <gtest/gtest.h>

#include "setup/dialogs/terminal_progress_dialog.h"
#include "setup/flow/ini_file.h"
#include "setup/flow/install_texts.h"
#include "setup/flow/setup_paths.h"
#include "setup/ui/keys.h"

namespace {

// The cut comes after the last slash, so "/setup" leaves "/" and a bare name leaves an empty text.
TEST(StripFileName, KeepsTheProgramsDirectoryWithItsSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/Setup/setup", "/opt/Setup/"},
        {"/opt/my.dir/setup", "/opt/my.dir/"},  // a dot in a directory name does not move the cut
        {"/setup", "/"},
        {"setup", ""},
    };
    for (const auto& [path, dir] : cases) EXPECT_EQ(setup::StripFileName(path), dir) << path;
}

// The root already ends in a slash, so "/" and "QPLite" give "/QPLite".
TEST(AppendSubdirectory, NeverDoublesTheSeparator) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/srv/cgi-bin", "QPLite", "/srv/cgi-bin/QPLite"},
        {"/srv/cgi-bin/", "QPLite", "/srv/cgi-bin/QPLite"},
        {"/", "QPLite", "/QPLite"},
        {"/srv/www", "Samples", "/srv/www/Samples"},
    };
    for (const auto& [folder, subdir, result] : cases) EXPECT_EQ(setup::AppendSubdirectory(folder, subdir), result);
}

// Trailing slashes are ignored, and a bare name belongs to the current directory, ".". An empty
// name tells the caller that there is nothing to append.
TEST(SplitChosenDirectory, TheFolderAsChosenAndTheNameSetupMakesInIt) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/srv/cgi-bin/QPLite", "/srv/cgi-bin", "QPLite"},
        {"/srv/www/Samples//", "/srv/www", "Samples"},
        {"/QPLite", "/", "QPLite"},
        {"QPLite", ".", "QPLite"},
        {"/srv/www/..", "/srv/www/..", ""},  // no name of its own: the whole path is the folder
        {"/", "/", ""},
    };
    for (const auto& [path, folder, name] : cases) {
        const setup::ChosenDirectory chosen = setup::SplitChosenDirectory(path);
        EXPECT_EQ(chosen.folder, folder) << path;
        EXPECT_EQ(chosen.name, name) << path;
    }
}

// The division rounds down: 226156 of 226157 is 999.99 permille and gives 999. A position beyond
// the total stays at 1000, and the last case needs 64-bit numbers.
TEST(ProgressPermille, IsFullOnlyWhenThePositionReachesTheTotal) {
    const std::tuple<int64_t, int64_t, int> cases[] = {
        {0, 226157, 0},      {1, 100, 10},          {226156, 226157, 999},
        {226157, 226157, 1000}, {300000, 226157, 1000}, {5000000000, 10000000000, 500},
    };
    for (const auto& [position, total, permille] : cases)
        EXPECT_EQ(setup::ProgressPermille(position, total), permille) << position << "/" << total;
}

// A doubled mark stands for a plain "&" and names no letter. A mark before something that is not a
// letter is dropped without giving an accelerator, while one at the very end stays visible.
TEST(Accelerators, TheLetterAfterTheMarkInLowerCase) {
    const std::tuple<const char*, char, const char*> cases[] = {
        {"&Yes", 'y', "Yes"},          {"C&hoose..", 'h', "Choose.."}, {"&OK", 'o', "OK"},
        {"R && K &Setup", 's', "R & K Setup"}, {"Continue", 0, "Continue"}, {"Trailing&", 0, "Trailing&"},
        {"&-dash", 0, "-dash"},
    };
    for (const auto& [label, letter, shown] : cases) {
        EXPECT_EQ(setup::ui::AcceleratorOf(label), letter) << label;
        EXPECT_EQ(setup::ui::WithoutAccelerators(label), shown) << label;
    }
}

// The program's directory holds QUILPT.INI, the log and the templates: never a directory the web
// server serves or runs every file of, as the security notes say.
TEST(InstallDirsInstructions, AdviseADirectoryOutsideTheWebSpace) {
    const std::string text = setup::InstallDirsInstructions();
    EXPECT_NE(text.find("outside the web server's document root and outside its \"cgi-bin\" directory"),
              std::string::npos);
    EXPECT_EQ(text.find("you may want to select your server's"), std::string::npos);
}

// A line feed inside a value would start a new line in the INI file, so "a\nReferers=x" would set
// a second key. The bytes of "ö" lie above 0x7F and must pass, even where char is signed and they
// are negative. The length 3 is given because a plain literal would end at its zero byte.
TEST(HasControlCharacter, RefusesWhatCouldBreakALine) {
    const std::pair<std::string, bool> cases[] = {
        {"mail.example.test:2525", false}, {"Jörg <j@example.test>", false}, {" ", false}, {"", false},
        {"a\nReferers=x", true},           {"a\rb", true},                   {"a\tb", true},
        {std::string("a\0b", 3), true},    {"a\x1b[31m", true},              {"a\x7f", true},
    };
    for (const auto& [value, refused] : cases) EXPECT_EQ(setup::HasControlCharacter(value), refused) << value;
}

}  // namespace
