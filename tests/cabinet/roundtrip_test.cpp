// Writer and reader round trips: random, text and binary contents from 0 bytes to several MB,
// stored and MSZIP, in single cabinets and in sets, compared byte for byte.
#include <gtest/gtest.h>

#include "tests/cabinet/cab_fixtures.h"
#include "tests/cabinet/test_data.h"

namespace cabtest {
namespace {

// Packs generated files into cabinets held in a MemoryHost, extracts them through CabReader and
// compares each with freshly generated content. The sizes sit on and one byte either side of
// 32768, the most uncompressed data one cabinet block holds. With the last size they total about
// 3.3 MB, over eight times the 400000 passed as capacity.
const size_t kSizes[] = {0, 1, 100, 32767, 32768, 32769, 65536, 3 * 1024 * 1024 + 17};

TEST(RoundTrip, EveryByteComesBack) {
    for (uint32_t capacity : {0u, 400000u}) {
        for (auto make : {StoredFolder, MszipFolder}) {
            for (Content kind : {Content::Random, Content::Text, Content::Binary}) {
                MemoryHost host;
                std::vector<cabwriter::FileEntry> files;
                uint32_t seed = 100;
                for (size_t size : kSizes) files.push_back(File("f" + std::to_string(size), MakeContent(kind, size, seed++)));
                std::vector<cabwriter::Folder> folders;
                folders.push_back(make(std::move(files)));
                cabwriter::CabinetOptions options;
                options.maxDataPerCabinet = capacity;
                const auto names = Install(host, std::move(folders), options);

                CabError error{};
                CabReader* reader = host.CreateReader(&error);
                Recorder recorder;
                // One reader takes the cabinets in the order Install named them, as a file may
                // continue in the next one.
                for (const std::string& name : names)
                    ASSERT_TRUE(CabReaderExtract(reader, name.c_str(), "", 0, Recorder::Notify, nullptr, &recorder))
                        << name << " error " << error.code;
                CabReaderDestroy(reader);
                // Both loops walk kSizes in the same order, so restarting at 100 gives size 0 seed
                // 100 and the largest size seed 107 again.
                seed = 100;
                for (size_t size : kSizes)
                    EXPECT_EQ(host.files["out/f" + std::to_string(size)], MakeContent(kind, size, seed++))
                        << ContentName(kind) << " size " << size << " capacity " << capacity;
            }
        }
    }
}

}  // namespace
}  // namespace cabtest
