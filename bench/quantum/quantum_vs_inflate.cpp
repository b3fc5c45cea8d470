// Decoding speed of the Quantum codec (window bits 21, blocks of 32768 bytes as a cabinet holds
// them) against zlib's inflate of the same content as one Deflate stream. Prints MB/s of output
// for both, best of several alternating runs, and the ratio, by the wall clock and by the
// processor time used (less affected when other programs share the machine); checks that both
// give the content back.
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cabinet/codec.h"
#include "tools/quantum_encoder/quantum_encoder.h"
#include "tools/quantum_encoder/sample_content.h"

namespace {

// 20 << 20 is 20971520 bytes, which divides into exactly 640 blocks of 32768.
constexpr std::size_t kContentBytes = 20u << 20;
// The encoder and the decoder's configuration both take this value; they have to agree, or the
// decoder would work with another window than the one the blocks were made for.
constexpr uint32_t kWindowBits = 21;
constexpr int kRuns = 9;

// One encoded block together with the number of content bytes it decodes to. The decoder has to be
// told that number, so it is kept beside the encoded bytes.
struct Block {
    std::vector<uint8_t> bytes;
    uint32_t size;
};

void* Alloc(uint32_t size) { return std::malloc(size); }
void Free(void* memory) { std::free(memory); }

// The best wall-clock and processor times of the runs so far.
class BestTimes {
public:
    void Start() {
        wallStart_ = std::chrono::steady_clock::now();
        cpuStart_ = std::clock();
    }
    // Reads both clocks before any arithmetic on the minima. The two minima are kept
    // independently, so the best wall time and the best processor time may come from different
    // runs.
    void Stop() {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        const double cpu = static_cast<double>(std::clock() - cpuStart_) / CLOCKS_PER_SEC;
        wall_ = std::min(wall_, wall);
        cpu_ = std::min(cpu_, cpu);
    }
    double wall() const { return wall_; }
    double cpu() const { return cpu_; }

private:
    std::chrono::steady_clock::time_point wallStart_;
    std::clock_t cpuStart_ = 0;
    // Starts far above any real run in seconds, so the first Stop replaces it.
    double wall_ = 1e9;
    double cpu_ = 1e9;
};

// One pass over the folder through the codec as the cabinet reader drives it; false on any failure.
bool DecodeQuantum(CodecHandle handle, const std::vector<Block>& blocks, std::vector<uint8_t>& out) {
    // Each encoded block is copied in whole, so this must hold the largest one: 32768 + 10240 =
    // 43008 bytes, which leaves room for a block that grew in encoding.
    std::vector<uint8_t> input(CAB_MAX_BLOCK_SIZE + 10240);
    std::vector<uint8_t> output(CAB_MAX_BLOCK_SIZE);
    // The same handle serves every run, and the blocks come from one continuous encoder. Each pass
    // therefore has to return the codec to its starting state before it feeds the first block
    // again.
    if (QuantumReset(handle) != CODEC_OK) {
        return false;
    }
    std::size_t pos = 0;
    for (const Block& block : blocks) {
        std::memcpy(input.data(), block.bytes.data(), block.bytes.size());
        // The call takes the size by address, so it gets a copy and the block's own record stays
        // as it was for the next run.
        uint32_t size = block.size;
        if (QuantumDecompress(handle, input.data(), static_cast<uint32_t>(block.bytes.size()), output.data(), &size) !=
            CODEC_OK) {
            return false;
        }
        // Gathers the blocks end to end, so block n starts at n * 32768. This copy and the one
        // into the input buffer fall inside the timed span, whereas inflate writes straight into
        // the result.
        std::memcpy(out.data() + pos, output.data(), block.size);
        pos += block.size;
    }
    return true;
}

// Decodes the whole stream in one call, which Z_FINISH permits because the output buffer already
// has the full content size. Z_STREAM_END shows that the stream reached its end, and the total_out
// test rejects one that ends early. That counter lives in the z_stream itself, so it can still be
// read after inflateEnd.
bool Inflate(const std::vector<uint8_t>& deflated, std::vector<uint8_t>& out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<Bytef*>(deflated.data());
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return status == Z_STREAM_END && stream.total_out == out.size();
}

}  // namespace

int main() {
    const std::vector<uint8_t> content = MixedContent(kContentBytes, 2024);

    QuantumEncoder encoder(kWindowBits);
    std::vector<Block> blocks;
    std::size_t quantumBytes = 0;
    for (std::size_t pos = 0; pos < content.size(); pos += CAB_MAX_BLOCK_SIZE) {
        const auto size = static_cast<uint32_t>(std::min<std::size_t>(CAB_MAX_BLOCK_SIZE, content.size() - pos));
        // A single encoder takes the blocks in content order, so they must be decoded in that
        // order too. The min above only matters for content that is not a multiple of the block
        // size.
        blocks.push_back({encoder.EncodeBlock(std::span(content).subspan(pos, size)), size});
        quantumBytes += blocks.back().bytes.size();
    }
    // Goes in as the capacity of the buffer and comes back from compress2 as the bytes really
    // used, hence the resize afterwards.
    uLongf deflatedSize = compressBound(content.size());
    std::vector<uint8_t> deflated(deflatedSize);
    if (compress2(deflated.data(), &deflatedSize, content.data(), content.size(), 9) != Z_OK) {
        std::fprintf(stderr, "zlib could not compress the content\n");
        return 1;
    }
    deflated.resize(deflatedSize);

    uint32_t maxBlockSize = CAB_MAX_BLOCK_SIZE;
    uint32_t maxInputSize = 0;
    const QuantumConfig config{kWindowBits, 0};
    CodecHandle handle = nullptr;
    if (QuantumCreate(&maxBlockSize, &config, Alloc, Free, &maxInputSize, &handle, nullptr, nullptr, nullptr, nullptr,
                      nullptr) != CODEC_OK) {
        std::fprintf(stderr, "could not create the Quantum decoder\n");
        return 1;
    }

    std::vector<uint8_t> out(content.size());
    BestTimes quantum;
    BestTimes inflate;
    for (int run = 0; run < kRuns; ++run) {
        // Clears the previous result, so a decoder that wrote nothing could not pass on bytes left
        // by the other one. It happens before Start, as the comparison happens after Stop, so
        // neither is timed.
        std::memset(out.data(), 0, out.size());
        quantum.Start();
        const bool decoded = DecodeQuantum(handle, blocks, out);
        quantum.Stop();
        if (!decoded || out != content) {
            std::fprintf(stderr, "Quantum decoding failed or gave other bytes\n");
            return 1;
        }
        std::memset(out.data(), 0, out.size());
        inflate.Start();
        const bool inflated = Inflate(deflated, out);
        inflate.Stop();
        if (!inflated || out != content) {
            std::fprintf(stderr, "inflate failed or gave other bytes\n");
            return 1;
        }
    }
    QuantumDestroy(handle);

    const double megabytes = static_cast<double>(content.size()) / 1e6;
    std::printf("content: %.1f MB mixed; Quantum (window bits 21) %zu bytes, Deflate (level 9) %zu bytes\n",
                megabytes, quantumBytes, deflated.size());
    std::printf("Quantum decode: %.1f MB/s (%.1f MB/s of processor time)\n", megabytes / quantum.wall(),
                megabytes / quantum.cpu());
    std::printf("zlib inflate:   %.1f MB/s (%.1f MB/s of processor time)\n", megabytes / inflate.wall(),
                megabytes / inflate.cpu());
    // Time of inflate over time of Quantum equals the speed of Quantum over that of inflate: 0.1 s
    // against 0.4 s gives 0.25, a quarter of the speed.
    std::printf("ratio Quantum/inflate: %.2f (processor time: %.2f)\n", inflate.wall() / quantum.wall(),
                inflate.cpu() / quantum.cpu());
    return 0;
}
