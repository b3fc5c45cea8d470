// Decoding speed of the LZX codec against zlib's inflate on the same mixed content: LZX with a
// 2^21 window and E8 translation, decoded frame by frame as the cabinet reader does, and Deflate
// inflated in 32768-byte pieces. The two run alternately; the best round of each counts. Times
// are the thread's CPU time, so other work on the machine disturbs them less.
//
// Usage: lzx_bench [megabytes (100)] [rounds (5)]
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "cabinet/codec.h"
#include "tools/lzx_encoder/lzx_encoder.h"
#include "tools/lzx_encoder/sample_content.h"

namespace {

// Only the difference of two calls has a meaning. Work done on another thread would not be
// counted, so both decoders must run on the calling one.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The decoder gets its memory through this pair; it arrives uncleared.
void* Alloc(uint32_t size) { return std::malloc(size); }
void Free(void* memory) { std::free(memory); }

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "lzx_bench: %s\n", what);
    std::exit(1);
}

// Decodes every frame into one 32768-byte buffer; when `check` is given, compares each frame with it.
double DecodeLzx(const std::vector<std::vector<uint8_t>>& frames, size_t total, const uint8_t* check) {
    uint32_t maxBlock = CAB_MAX_BLOCK_SIZE, maxInput = 0;
    // The window must match the encoder's windowBits of 21 in main.
    LzxConfig config{1u << 21, 0};
    CodecHandle handle = nullptr;
    if (LzxCreate(&maxBlock, &config, Alloc, Free, &maxInput, &handle, nullptr, nullptr, nullptr, nullptr, nullptr) !=
        CODEC_OK) {
        Fail("cannot create the LZX decoder");
    }
    std::vector<uint8_t> output(maxBlock);
    // The clock starts once the decoder and buffer exist, so setup is not part of the figure.
    const double start = CpuSeconds();
    size_t done = 0;
    for (const auto& frame : frames) {
        // The last frame may be short: 100,000,000 bytes make 3051 full frames and one of 24,832.
        // Frames go through one handle in order, since matches can reach back into earlier ones.
        uint32_t size = static_cast<uint32_t>(std::min<size_t>(CAB_MAX_BLOCK_SIZE, total - done));
        if (LzxDecompress(handle, frame.data(), static_cast<uint32_t>(frame.size()), output.data(), &size) != CODEC_OK) {
            Fail("LZX frame failed to decode");
        }
        // Timed rounds pass null, which keeps the comparison out of the measured time.
        if (check && std::memcmp(output.data(), check + done, size) != 0) Fail("LZX output differs from the input");
        done += size;
    }
    const double seconds = CpuSeconds() - start;
    LzxDestroy(handle);
    return seconds;
}

double Inflate(const std::vector<uint8_t>& deflated, size_t total, const uint8_t* check) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) Fail("inflateInit failed");
    std::vector<uint8_t> output(CAB_MAX_BLOCK_SIZE);
    const double start = CpuSeconds();
    // The whole input is handed over once and only the output buffer is renewed, so the compressed
    // size must fit zlib's uInt. The cast is there because next_in is declared non-const; inflate
    // does not write through it.
    stream.next_in = const_cast<Bytef*>(deflated.data());
    stream.avail_in = static_cast<uInt>(deflated.size());
    size_t done = 0;
    int status = Z_OK;
    // Z_OK means there is more to come. The end of the stream and every error both leave the loop,
    // and the check after it tells them apart.
    while (status == Z_OK) {
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // The final piece seldom fills the buffer, so its length comes from the space left over.
        const size_t produced = output.size() - stream.avail_out;
        if (check && std::memcmp(output.data(), check + done, produced) != 0) Fail("inflated output differs");
        done += produced;
    }
    const double seconds = CpuSeconds() - start;
    inflateEnd(&stream);
    // Without `check`, the end status and the total length are what still prove the round
    // complete.
    if (status != Z_STREAM_END || done != total) Fail("inflate did not reproduce the input");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // A megabyte is 10^6 bytes here and in the printed speeds.
    const size_t total = megabytes * 1000 * 1000;
    const std::vector<uint8_t> data = lzxenc::MakeContent(lzxenc::Content::Mixed, total);

    lzxenc::Options options;
    // DecodeLzx sets its window to 1 << 21; change both together.
    options.windowBits = 21;
    options.translationSize = 12000000;
    options.blockKinds = {lzxenc::BlockKind::Aligned, lzxenc::BlockKind::Verbatim};
    options.blockBytes = 4 * lzxenc::kFrameBytes;
    options.chainDepth = 16;
    options.storeIncompressible = true;
    const auto frames = lzxenc::Encoder(options).EncodeFolder(data);
    size_t lzxBytes = 0;
    for (const auto& frame : frames) lzxBytes += frame.size();

    // compressBound gives the worst case, so the buffer cannot prove too small. compress2 then
    // replaces the value with the real size, and the resize makes that the length Inflate reads.
    uLongf deflatedSize = compressBound(static_cast<uLong>(total));
    std::vector<uint8_t> deflated(deflatedSize);
    if (compress2(deflated.data(), &deflatedSize, data.data(), static_cast<uLong>(total), 6) != Z_OK) {
        Fail("compress2 failed");
    }
    deflated.resize(deflatedSize);

    // One untimed pass of each checks the output against the data before any figure is taken.
    DecodeLzx(frames, total, data.data());
    Inflate(deflated, total, data.data());
    double bestLzx = 1e30, bestZlib = 1e30;
    for (int r = 0; r < rounds; ++r) {
        // The shortest time is kept because outside disturbance can only lengthen a round.
        bestLzx = std::min(bestLzx, DecodeLzx(frames, total, nullptr));
        bestZlib = std::min(bestZlib, Inflate(deflated, total, nullptr));
    }
    const double mb = static_cast<double>(total) / 1e6;
    std::printf("content: %.0f MB mixed (text, code with E8 calls, runs, random)\n", mb);
    std::printf("compressed: LZX %.1f MB (2^21 window, E8 on), Deflate %.1f MB (level 6)\n", lzxBytes / 1e6,
                deflated.size() / 1e6);
    std::printf("LZX decode:   %8.1f MB/s\n", mb / bestLzx);
    std::printf("zlib inflate: %8.1f MB/s\n", mb / bestZlib);
    // Speed is the inverse of time, so the times are divided the other way round: 0.50 s for LZX
    // against 0.25 s for zlib prints 0.50, and above 1 LZX is the faster.
    std::printf("ratio LZX / zlib: %.2f\n", bestZlib / bestLzx);
    return 0;
}
