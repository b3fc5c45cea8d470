// Quantum folders through the cabinet writer and reader: every window size in memory and through
// the paged window, several folders and codecs in one cabinet, sets of cabinets, and damaged
// blocks, which the reader reports as CABERR_DECOMPRESS_FAIL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabinet/cab_reader.h"
#include "cabinet/quantum/quantum_slots.h"
#include "tests/cabinet/cab_fixtures.h"
#include "tests/quantum/quantum_routed_host.h"
#include "tests/quantum/quantum_test_host.h"
#include "tools/quantum_encoder/quantum_block_encoder.h"
#include "tools/quantum_encoder/quantum_encoder.h"
#include "tools/quantum_encoder/sample_content.h"

namespace quantum_test {
namespace {

using cabtest::MemoryHost;

enum class Window { InMemory, Paged };

cabwriter::Folder QuantumFolder(uint32_t windowBits, std::vector<cabwriter::FileEntry> files) {
    return cabwriter::Folder{MakeQuantumBlockEncoder(windowBits), std::move(files)};
}

class QuantumCabinet : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        RefuseWindow(0);
    }
    void TearDown() override {
        RefuseWindow(0);
        EXPECT_EQ(host_.liveAllocations, 0);
    }

    static void UseWindow(Window window, uint32_t windowBits) {
        RefuseWindow(window == Window::Paged ? windowBits : 0);
    }

    MemoryHost host_;
};

TEST_F(QuantumCabinet, EveryWindowSizeExtractsByteExactInMemoryAndPaged) {
    const std::vector<uint8_t> large = MixedContent(70000, 11);
    const std::vector<uint8_t> small = MixedContent(5000, 12);
    for (uint32_t bits = kQuantumMinWindowBits; bits <= kQuantumMaxWindowBits; ++bits) {
        for (Window window : {Window::InMemory, Window::Paged}) {
            ResetHost();
            host_.files.clear();
            UseWindow(window, bits);
            std::vector<cabwriter::Folder> folders;
            folders.push_back(QuantumFolder(bits, {cabtest::File("empty.txt", {}), cabtest::File("large.bin", large),
                                                   cabtest::File("dir\\small.txt", small)}));
            const auto names = cabtest::Install(host_, std::move(folders));
            const char* how = window == Window::Paged ? "paged" : "in memory";
            ASSERT_EQ(ExtractAll(names), CABERR_NONE) << bits << " bits " << how;
            EXPECT_TRUE(host_.files["out/empty.txt"].empty());
            EXPECT_TRUE(host_.files["out/large.bin"] == large) << bits << " bits " << how;
            EXPECT_TRUE(host_.files["out/dir\\small.txt"] == small) << bits << " bits " << how;
            EXPECT_EQ(Record().opens, window == Window::Paged ? 1 : 0) << "spill file requests, " << bits << " bits";
            EXPECT_EQ(Record().closes, Record().opens);
        }
    }
}

// Folders with the same type word share one codec, reset between them; another window or codec
// replaces it, and the single Quantum state is free again each time.
TEST_F(QuantumCabinet, SeveralFoldersAndCodecsInOneCabinet) {
    const std::vector<std::vector<uint8_t>> contents = {MixedContent(50000, 21), MixedContent(3000, 22),
                                                        MixedContent(40000, 23), MixedContent(60000, 24),
                                                        MixedContent(35000, 25)};
    std::vector<cabwriter::Folder> folders;
    folders.push_back(QuantumFolder(15, {cabtest::File("f0", contents[0]), cabtest::File("f1", contents[1])}));
    folders.push_back(QuantumFolder(15, {cabtest::File("f2", contents[2])}));
    folders.push_back(cabtest::MszipFolder({cabtest::File("f3", contents[3])}));
    folders.push_back(QuantumFolder(20, {cabtest::File("f4", contents[4])}));
    const auto names = cabtest::Install(host_, std::move(folders));
    ASSERT_EQ(ExtractAll(names), CABERR_NONE);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        EXPECT_TRUE(host_.files["out/f" + std::to_string(i)] == contents[i]) << "f" << i;
    }
}

TEST_F(QuantumCabinet, SeveralMegabytesAcrossASetOfCabinets) {
    const std::vector<uint8_t> data = MixedContent(3u << 20, 31);
    for (Window window : {Window::InMemory, Window::Paged}) {
        host_.files.clear();
        UseWindow(window, 21);
        std::vector<cabwriter::Folder> folders;
        folders.push_back(QuantumFolder(21, {cabtest::File("big.bin", data)}));
        cabwriter::CabinetOptions options;
        options.maxDataPerCabinet = 300000;
        const auto names = cabtest::Install(host_, std::move(folders), options);
        ASSERT_GT(names.size(), 1u);
        ASSERT_EQ(ExtractAll(names), CABERR_NONE);
        EXPECT_TRUE(host_.files["out/big.bin"] == data);
    }
}

// A single-block folder at the end of the cabinet, so that the block can be cut or replaced.
std::vector<uint8_t>& OneBlockCabinet(MemoryHost& host, uint32_t size, std::string& name) {
    std::vector<cabwriter::Folder> folders;
    folders.push_back(QuantumFolder(12, {cabtest::File("f", MixedContent(size, 41))}));
    cabwriter::CabinetOptions options;
    options.checksums = false;  // the damage must reach the decoder
    name = cabtest::Install(host, std::move(folders), options).front();
    return host.files[name];
}

constexpr uint32_t kDataHeaderSize = 8;  // csum, cbData, cbUncomp

TEST_F(QuantumCabinet, DamagedBlocksFailWithDecompressFail) {
    std::string name;
    {
        // The block loses its last byte: the input runs out while the last symbol is finished.
        std::vector<uint8_t>& cab = OneBlockCabinet(host_, 20000, name);
        const uint32_t block = cabtest::FirstDataBlockOffset(cab);
        const uint16_t cbData = static_cast<uint16_t>(cab[block + 4] | cab[block + 5] << 8);
        ASSERT_EQ(cab.size(), block + kDataHeaderSize + cbData) << "the block must end the cabinet";
        cab[block + 4] = static_cast<uint8_t>((cbData - 1) & 0xFF);
        cab[block + 5] = static_cast<uint8_t>((cbData - 1) >> 8);
        cab.pop_back();
        EXPECT_EQ(ExtractAll({name}), CABERR_DECOMPRESS_FAIL) << "truncated block";
    }
    {
        // A stream whose match runs past the block's 5 bytes, zero-padded to the block's size.
        std::vector<uint8_t>& cab = OneBlockCabinet(host_, 5, name);
        const uint32_t block = cabtest::FirstDataBlockOffset(cab);
        QuantumEncoder encoder(12);
        encoder.EncodeLiteral('a');
        encoder.EncodeMatch(10, 1);
        std::vector<uint8_t> stream = encoder.FinishBlock();
        const std::size_t cbData = cab.size() - block - kDataHeaderSize;
        ASSERT_LE(stream.size(), cbData);
        stream.resize(cbData, 0);
        std::copy(stream.begin(), stream.end(), cab.begin() + block + kDataHeaderSize);
        EXPECT_EQ(ExtractAll({name}), CABERR_DECOMPRESS_FAIL) << "match beyond the block";
    }
}

}  // namespace
}  // namespace quantum_test
