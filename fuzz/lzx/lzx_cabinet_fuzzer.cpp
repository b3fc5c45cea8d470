// LZX through the cabinet reader: the input becomes the compressed blocks of one LZX folder in a
// well-formed cabinet, so every frame reaches the decoder. Input: [type word u16][file size u24],
// then blocks of [size u16][bytes]. The reader must not crash, leak or leave a handle open.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>

#include "tests/cabinet/memory_host.h"
#include "tools/cabwriter/cab_writer.h"

namespace {

// Hands the writer the fuzzer's bytes instead of compressing the blocks.
class RawBlocks final : public cabwriter::BlockEncoder {
public:
    RawBlocks(uint16_t typeWord, std::span<const uint8_t> rest) : typeWord_(typeWord), rest_(rest) {}
    uint16_t TypeWord() const override { return typeWord_; }
    void StartFolder() override {}
    std::vector<uint8_t> EncodeBlock(std::span<const uint8_t>) override {
        if (rest_.size() < 2) return {};
        const size_t size = std::min<size_t>(rest_[0] | rest_[1] << 8, rest_.size() - 2);
        std::vector<uint8_t> block(rest_.begin() + 2, rest_.begin() + 2 + static_cast<std::ptrdiff_t>(size));
        rest_ = rest_.subspan(2 + size);
        return block;
    }

private:
    uint16_t typeWord_;
    std::span<const uint8_t> rest_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    // Codec 3 always; the window bits as given, so refused windows are reached too.
    const uint16_t typeWord = static_cast<uint16_t>(((data[0] | data[1] << 8) & 0xFFF0) | CODEC_TYPE_LZX);
    const size_t fileSize = (data[2] | data[3] << 8 | data[4] << 16) % (1u << 20);
    std::vector<cabwriter::Folder> folders(1);
    folders[0].encoder = std::make_unique<RawBlocks>(typeWord, std::span(data + 5, size - 5));
    cabwriter::FileEntry file;
    file.name = "fuzz.bin";
    file.data.assign(fileSize, 0);
    folders[0].files.push_back(std::move(file));
    std::vector<cabwriter::CabinetImage> images;
    try {
        images = cabwriter::WriteCabinets(folders, {});
    } catch (const std::exception&) {
        return 0;  // the writer refused this layout; nothing reached the reader
    }

    cabtest::MemoryHost host;
    host.writeLimit = 4 * 1024 * 1024;
    host.files[images.front().name] = std::move(images.front().bytes);
    cabtest::Recorder recorder;
    CabError error{};
    cabtest::Extract(host, images.front().name, recorder, &error, nullptr);
    if (host.openHandles != 0 || host.liveAllocations != 0) std::abort();
    return 0;
}
