// LZX folders in cabinets: written by the cabinet writer with the test encoder, read back by the
// reader and by cabtool for every window size, and damaged LZX data reported as a decoding failure.
#include <gtest/gtest.h>

#include "tests/cabinet/cab_fixtures.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/lzx_encoder/lzx_block_encoder.h"
#include "tools/lzx_encoder/sample_content.h"

namespace {

using cabtest::MemoryHost;
using cabtest::Recorder;
using lzxenc::BlockKind;
using lzxenc::Content;

struct Sample {
    const char* name;
    Content content;
    size_t size;
};

// The sizes cover an empty file, a single byte and exactly one frame of 32,768 bytes, besides
// files that run over several frames.
const Sample kSamples[] = {
    {"empty.txt", Content::Text, 0},       {"one.txt", Content::Text, 1},
    {"frame.txt", Content::Text, 32768},   {"code.exe", Content::Executable, 150000},
    {"runs.dat", Content::Runs, 70001},    {"noise.bin", Content::Random, 40000},
    {"mixed.dat", Content::Mixed, 500000},
};

// Gives the same bytes for the same sample and window, so the tests can make the expected data
// again instead of keeping it. The last argument differs from window to window: one.txt gets 1501
// for 2^15 and 1601 for 2^16.
std::vector<uint8_t> SampleData(const Sample& sample, uint32_t windowBits) {
    return lzxenc::MakeContent(sample.content, sample.size, windowBits * 100 + static_cast<uint32_t>(sample.size));
}

// Every sample, with the three block kinds in turn.
cabwriter::Folder LzxFolder(uint32_t windowBits) {
    lzxenc::Options options;
    options.windowBits = windowBits;
    // A translation size other than zero turns on the E8 call translation, which the executable
    // sample is there to exercise.
    options.translationSize = 1 << 23;
    options.blockKinds = {BlockKind::Verbatim, BlockKind::Aligned, BlockKind::Uncompressed};
    cabwriter::Folder folder;
    folder.encoder = lzxenc::MakeLzxBlockEncoder(options);
    // All samples share one folder and so one compressed stream: 792,770 bytes in 25 frames. Most
    // files begin in the middle of a frame.
    for (const Sample& sample : kSamples) folder.files.push_back(cabtest::File(sample.name, SampleData(sample, windowBits)));
    return folder;
}

// One folder per window size, 2^15 to 2^21, each file name prefixed with its window bits.
std::vector<cabwriter::Folder> EveryWindow() {
    std::vector<cabwriter::Folder> folders;
    for (uint32_t bits = 15; bits <= 21; ++bits) {
        folders.push_back(LzxFolder(bits));
        // The prefix keeps names unique, as the seven folders hold the same samples and end up in
        // one output directory.
        for (auto& file : folders.back().files) file.name = std::to_string(bits) + "\\" + file.name;
    }
    return folders;
}

TEST(LzxCabinet, ReaderExtractsEveryWindowSizeInOneCabinetAndInASet) {
    // Zero sets no limit and gives one cabinet; 300,000 bytes per cabinet splits the same folders
    // over a set.
    for (uint32_t capacity : {0u, 300000u}) {
        MemoryHost host;
        cabwriter::CabinetOptions options;
        options.maxDataPerCabinet = capacity;
        const auto names = cabtest::Install(host, EveryWindow(), options);
        // The reader reports later failures through this object too, so it must outlive the
        // reader.
        CabError error{};
        CabReader* reader = host.CreateReader(&error);
        Recorder recorder;
        // One reader goes through the cabinets in order. Contents are compared only after the last
        // one, since a file may continue in the next cabinet.
        for (const std::string& name : names) {
            ASSERT_TRUE(CabReaderExtract(reader, name.c_str(), "", 0, Recorder::Notify, nullptr, &recorder))
                << name << ": error " << error.code;
        }
        CabReaderDestroy(reader);
        for (uint32_t bits = 15; bits <= 21; ++bits) {
            for (const Sample& sample : kSamples) {
                // The memory host keeps the backslash of the stored name as part of its key, while
                // cabtool on disk makes a directory of the prefix.
                const std::string path = "out/" + std::to_string(bits) + "\\" + sample.name;
                EXPECT_TRUE(host.files[path] == SampleData(sample, bits)) << path << " capacity " << capacity;
            }
        }
        EXPECT_EQ(host.liveAllocations, 0);
    }
}

TEST(LzxCabinet, CabtoolExtractsEveryWindowSize) {
    fgtest::TempDir dir;
    std::vector<cabwriter::Folder> folders = EveryWindow();
    // A text folder whose blocks span frames, next to an MSZIP folder, so the reader switches codecs.
    lzxenc::Options spanning;
    // Blocks of 50,000 bytes are longer than a frame of 32,768, so a block's trees must survive
    // from one frame to the next. The 400,000 bytes make eight blocks of alternating kind.
    spanning.blockKinds = {BlockKind::Aligned, BlockKind::Verbatim};
    spanning.blockBytes = 50000;
    cabwriter::Folder text;
    text.encoder = lzxenc::MakeLzxBlockEncoder(spanning);
    text.files.push_back(cabtest::File("span.txt", lzxenc::MakeContent(Content::Text, 400000, 9)));
    folders.push_back(std::move(text));
    folders.push_back(cabtest::MszipFolder({cabtest::File("deflated.txt", cabtest::Bytes("MSZIP between LZX"))}));
    cabwriter::SaveCabinets(cabwriter::WriteCabinets(folders, {}), dir.Path());

    // The program runs inside the temporary directory, which is why the cabinet and the output
    // directory are given as relative names.
    const auto run = fgtest::RunProgram(
        {fgtest::BinPath("cabtool"), {"extract", "cabinet.cab", "-d", "out"}, {"PATH=/usr/bin:/bin"}, "", dir.Path()});
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    for (uint32_t bits = 15; bits <= 21; ++bits) {
        for (const Sample& sample : kSamples) {
            const std::string path = dir.Path() + "/out/" + std::to_string(bits) + "/" + sample.name;
            const std::string bytes = fgtest::ReadFile(path);
            EXPECT_TRUE(std::vector<uint8_t>(bytes.begin(), bytes.end()) == SampleData(sample, bits)) << path;
        }
    }
    const std::string span = fgtest::ReadFile(dir.Path() + "/out/span.txt");
    EXPECT_TRUE(std::vector<uint8_t>(span.begin(), span.end()) == lzxenc::MakeContent(Content::Text, 400000, 9));
    EXPECT_EQ(fgtest::ReadFile(dir.Path() + "/out/deflated.txt"), "MSZIP between LZX");
}

struct Damage {
    const char* name;
    void (*apply)(std::vector<uint8_t>& cab);
};

// A data block starts with eight bytes: the checksum, then the compressed size at offset 4 and the
// uncompressed size at offset 6, both low byte first. Only the bytes after them are overwritten,
// so the reader still finds a well-formed block and the fault is left to the decoder.
void FillFirstBlock(std::vector<uint8_t>& cab, uint8_t value) {
    const uint32_t block = cabtest::FirstDataBlockOffset(cab);
    const uint16_t cbData = static_cast<uint16_t>(cab[block + 4] | cab[block + 5] << 8);
    std::fill(cab.begin() + block + 8, cab.begin() + block + 8 + cbData, value);
}

// The type word is at offset 6 of the folder entry. Its low byte 3 means LZX and its high byte
// holds the window bits, of which only 15 to 21 are valid.
void SetWindowBits(std::vector<uint8_t>& cab, uint8_t bits) {
    const uint32_t entry = cabtest::FolderEntryOffset(cab, 0);
    cab[entry + 6] = 3;
    cab[entry + 7] = bits;
}

// The stream is read as 16-bit words from the top bit: one bit for the E8 header, then three for
// the block type. The word 0x1212 starts with 0 001, a verbatim block without E8 header, so
// decoding gets as far as the trees. With zeros the type is 0.
const Damage kDamages[] = {
    {"block type 7 after an E8 header of ones", [](std::vector<uint8_t>& cab) { FillFirstBlock(cab, 0xFF); }},
    {"block type 0", [](std::vector<uint8_t>& cab) { FillFirstBlock(cab, 0x00); }},
    {"trees that are no code", [](std::vector<uint8_t>& cab) { FillFirstBlock(cab, 0x12); }},
    {"window 2^22 in the type word", [](std::vector<uint8_t>& cab) { SetWindowBits(cab, 22); }},
    {"window 2^14 in the type word", [](std::vector<uint8_t>& cab) { SetWindowBits(cab, 14); }},
};

TEST(LzxCabinet, DamagedDataFailsAsADecompressionFailure) {
    for (const Damage& damage : kDamages) {
        MemoryHost host;
        lzxenc::Options options16;
        options16.windowBits = 16;
        std::vector<cabwriter::Folder> folders(1);
        folders[0].encoder = lzxenc::MakeLzxBlockEncoder(options16);
        folders[0].files.push_back(cabtest::File("code.exe", lzxenc::MakeContent(Content::Executable, 100000)));
        cabwriter::CabinetOptions unchecked;
        // The damage is done after the cabinet is written. With checksums on, the reader could
        // reject the block before the decoder sees it, and the test would not reach the decoder's
        // own checks.
        unchecked.checksums = false;
        const auto names = cabtest::Install(host, std::move(folders), unchecked);
        damage.apply(host.files[names.front()]);
        CabError error{};
        CabReader* reader = host.CreateReader(&error);
        Recorder recorder;
        EXPECT_FALSE(CabReaderExtract(reader, names.front().c_str(), "", 0, Recorder::Notify, nullptr, &recorder))
            << damage.name;
        EXPECT_EQ(error.code, CABERR_DECOMPRESS_FAIL) << damage.name;
        CabReaderDestroy(reader);
        // A failed extraction must also give back the decoder and all buffers once the reader is
        // destroyed.
        EXPECT_EQ(host.liveAllocations, 0) << damage.name;
    }
}

}  // namespace
