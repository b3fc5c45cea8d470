#include "platform/loadable_module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/directories.h"
#include "tests/platform/sample_module.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// The test module lies next to this test program.
const std::vector<std::string> kTestDirectories = {platform::ProgramDirectory()};

std::string Greeting(const SampleModuleTable& table, const char* name) {
    char out[64];
    table.greet(name, out, sizeof out);
    return out;
}

TEST(OpenModule, OpensOnceAndCallsIntoTheModulesOwnRuntime) {
    fgtest::TempDir empty;
    std::string error;
    // The first directory that has the file wins; one without it is passed over.
    const auto* table = platform::OpenModule<SampleModuleTable>(
        "sample_module.so", {empty.Path(), kTestDirectories[0]}, kSampleModuleVersion, error);
    ASSERT_NE(table, nullptr) << error;
    EXPECT_EQ(Greeting(*table, "web"), "hello, web");
    EXPECT_EQ(Greeting(*table, ""), "caught");  // an exception thrown and caught inside the module

    // Opened from several threads at once, it is the same module with the same table.
    std::vector<const SampleModuleTable*> tables(4);
    std::vector<std::thread> threads;
    for (auto& found : tables) {
        threads.emplace_back([&found] {
            std::string threadError;
            found = platform::OpenModule<SampleModuleTable>("sample_module.so", kTestDirectories,
                                                            kSampleModuleVersion, threadError);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const SampleModuleTable* found : tables) EXPECT_EQ(found, table);
}

struct FailureCase {
    const char* name;
    std::string fileName;
    unsigned version;
    std::string expected;  // part of the error
};

TEST(OpenModule, FailuresSayWhatIsWrongAndWhere) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "broken.so", "not a shared object");
    std::filesystem::create_symlink(std::filesystem::path(kTestDirectories[0]) / "sample_module.so",
                                    dir / "sample_module.so");
    // A shared object that is no module of ours: the C library will do.
    Dl_info libc{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&getpid), &libc), 0);
    std::filesystem::create_symlink(libc.dli_fname, dir / "plain.so");
    const FailureCase cases[] = {
        {"missing", "formgate_missing.so", 1,
         "the module formgate_missing.so is not installed (looked in /nonexistent, " + dir.Path() + ")"},
        {"not a shared object", "broken.so", 1, "cannot load the module " + dir.Path() + "/broken.so: "},
        {"no entry", "plain.so", 1, "exports no fg_module_interface"},
        {"other version", "sample_module.so", kSampleModuleVersion + 1, "is of another version than this program"},
    };
    for (const FailureCase& c : cases) {
        std::string error;
        EXPECT_EQ(platform::OpenModuleInterface(c.fileName, {"/nonexistent", dir.Path()}, c.version, error), nullptr)
            << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
