// Quantum folders through the cabinet reader: the cabinet writer lays out one folder of one file
// whose data blocks carry the fuzz input's bytes instead of compressed data, in memory or through
// the paged window. Whatever the blocks hold, extraction must end without a fault.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "cabinet/codec.h"
#include "fuzz/quantum/fuzz_input.h"
#include "tests/cabinet/memory_host.h"
#include "tests/quantum/quantum_routed_host.h"
#include "tests/quantum/quantum_test_host.h"
#include "tools/cabwriter/block_encoder.h"
#include "tools/cabwriter/cab_writer.h"

namespace {

// Hands the writer the fuzz input's next run as the compressed bytes of each block.
class FuzzBlocks final : public cabwriter::BlockEncoder {
public:
    FuzzBlocks(uint32_t windowBits, FuzzInput& input) : windowBits_(windowBits), input_(input) {}

    uint16_t TypeWord() const override { return static_cast<uint16_t>(CODEC_TYPE_QUANTUM | windowBits_ << 8); }
    void StartFolder() override {}
    std::vector<uint8_t> EncodeBlock(std::span<const uint8_t>) override { return input_.Bytes(input_.Word() % 4096); }

private:
    uint32_t windowBits_;
    FuzzInput& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint32_t windowBits = 10 + input.Byte() % 12;
    const bool paged = input.Byte() & 0x01;
    const std::size_t fileSize = std::size_t{input.Word()} * 2;  // up to four blocks

    cabtest::MemoryHost host;
    quantum_test::ResetHost();
    quantum_test::RefuseWindow(paged ? windowBits : 0);
    std::vector<cabwriter::Folder> folders;
    cabwriter::FileEntry file;
    file.name = "f";
    file.data.resize(fileSize);
    folders.push_back(cabwriter::Folder{std::make_unique<FuzzBlocks>(windowBits, input), {}});
    folders.back().files.push_back(std::move(file));
    cabwriter::CabinetOptions options;
    options.checksums = false;
    try {
        std::vector<std::string> names;
        for (cabwriter::CabinetImage& image : cabwriter::WriteCabinets(folders, options)) {
            names.push_back(image.name);
            host.files[image.name] = std::move(image.bytes);
        }
        quantum_test::ExtractAll(names);
    } catch (const std::runtime_error&) {
        // The writer refused the layout; nothing reached the reader.
    }
    quantum_test::RefuseWindow(0);
    return 0;
}
