// Decoding speed of MSZIP data: the project's decoder against zlib's inflate and libdeflate, on
// the same blocks, in alternating rounds. About 100 MB of mixed text and binary content is packed
// by the cabinet writer's MSZIP encoder twice: as one folder (each block primed with the previous
// one, as cabinets are written) and as independent blocks, which libdeflate can decode too, since
// it has no preset dictionary. Reports MB/s of output and the ratios.
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "cabinet/codec.h"
#include "tests/cabinet/test_data.h"
#include "tools/cabwriter/block_encoder.h"

namespace {

constexpr uint32_t kBlock = CAB_MAX_BLOCK_SIZE;
constexpr size_t kTotal = 100u * 1024 * 1024;
constexpr int kRounds = 5;

struct Blocks {
    std::vector<std::vector<uint8_t>> compressed;
    size_t outputBytes = 0;
};

// Mixed content: runs of text, structured binary and some incompressible bytes.
std::vector<uint8_t> MakeData() {
    std::vector<uint8_t> data;
    data.reserve(kTotal);
    uint32_t seed = 1;
    while (data.size() < kTotal) {
        const cabtest::Content kind = seed % 5 == 4 ? cabtest::Content::Random
                                      : seed % 2 == 0 ? cabtest::Content::Text
                                                      : cabtest::Content::Binary;
        const auto part = cabtest::MakeContent(kind, 1u << 20, seed++);
        data.insert(data.end(), part.begin(), part.end());
    }
    data.resize(kTotal);
    return data;
}

Blocks Encode(const std::vector<uint8_t>& data, bool independent) {
    auto encoder = cabwriter::MakeMszipEncoder(6);
    encoder->StartFolder();
    Blocks blocks;
    for (size_t at = 0; at < data.size(); at += kBlock) {
        if (independent) encoder->StartFolder();
        blocks.compressed.push_back(encoder->EncodeBlock(std::span(data).subspan(at, kBlock)));
    }
    blocks.outputBytes = data.size();
    return blocks;
}

// A cheap fingerprint of a block's output, so the decoders are compared without timing a checksum.
uint32_t Fingerprint(uint32_t sum, const uint8_t* out, size_t n) {
    return n == 0 ? sum * 31 : sum * 31 + out[0] + (out[n / 2] << 8) + (out[n - 1] << 16) + static_cast<uint32_t>(n);
}

// Each decoder decodes every block into a 32 KB buffer and returns a fingerprint of the output.
uint32_t DecodeOurs(const Blocks& blocks) {
    uint32_t maxBlock = kBlock, maxInput = 0;
    CodecHandle handle = nullptr;
    MszipCreate(&maxBlock, [](uint32_t n) { return std::calloc(1, n); }, std::free, &maxInput, &handle);
    std::vector<uint8_t> out(kBlock);
    uint32_t sum = 0;
    for (const auto& b : blocks.compressed) {
        uint32_t produced = kBlock;
        if (MszipDecompress(handle, b.data(), static_cast<uint32_t>(b.size()), out.data(), &produced) != CODEC_OK) {
            std::fprintf(stderr, "mszip_bench: the project's decoder failed\n");
            std::exit(1);
        }
        sum = Fingerprint(sum, out.data(), produced);
    }
    MszipDestroy(handle);
    return sum;
}

uint32_t DecodeZlib(const Blocks& blocks, bool withHistory) {
    z_stream z{};
    inflateInit2(&z, -15);
    std::vector<uint8_t> a(kBlock), b(kBlock);
    uint8_t* out = a.data();
    uint8_t* previous = b.data();
    bool havePrevious = false;
    uint32_t sum = 0;
    for (const auto& block : blocks.compressed) {
        inflateReset(&z);
        if (withHistory && havePrevious) inflateSetDictionary(&z, previous, kBlock);
        z.next_in = const_cast<Bytef*>(block.data() + 2);
        z.avail_in = static_cast<uInt>(block.size() - 2);
        z.next_out = out;
        z.avail_out = kBlock;
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) {
            std::fprintf(stderr, "mszip_bench: zlib failed\n");
            std::exit(1);
        }
        const uint32_t produced = kBlock - z.avail_out;
        sum = Fingerprint(sum, out, produced);
        std::swap(out, previous);
        havePrevious = true;
    }
    inflateEnd(&z);
    return sum;
}

uint32_t DecodeLibdeflate(const Blocks& blocks) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<uint8_t> out(kBlock);
    uint32_t sum = 0;
    for (const auto& block : blocks.compressed) {
        size_t produced = 0;
        if (libdeflate_deflate_decompress(d, block.data() + 2, block.size() - 2, out.data(), kBlock, &produced) !=
            LIBDEFLATE_SUCCESS) {
            std::fprintf(stderr, "mszip_bench: libdeflate failed\n");
            std::exit(1);
        }
        sum = Fingerprint(sum, out.data(), produced);
    }
    libdeflate_free_decompressor(d);
    return sum;
}

// The best of kRounds timings, in MB/s of output; the decoders take turns within each round.
std::vector<double> Measure(const Blocks& blocks, const std::vector<std::function<uint32_t()>>& decoders) {
    std::vector<double> best(decoders.size(), 0);
    std::vector<uint32_t> sums(decoders.size());
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < decoders.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            sums[i] = decoders[i]();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best[i] = std::max(best[i], blocks.outputBytes / 1e6 / seconds);
        }
    }
    for (uint32_t s : sums)
        if (s != sums[0]) {
            std::fprintf(stderr, "mszip_bench: the decoders disagree about the output\n");
            std::exit(1);
        }
    return best;
}

}  // namespace

int main() {
    const std::vector<uint8_t> data = MakeData();
    const Blocks folder = Encode(data, false);
    const Blocks independent = Encode(data, true);
    size_t packed = 0;
    for (const auto& b : folder.compressed) packed += b.size();
    std::printf("%zu MB of mixed content in %zu blocks, packed to %zu MB\n", data.size() >> 20,
                folder.compressed.size(), packed >> 20);

    const auto f = Measure(folder, {[&] { return DecodeOurs(folder); }, [&] { return DecodeZlib(folder, true); }});
    std::printf("one folder:         project %7.1f MB/s  zlib %7.1f MB/s  ratio to zlib %.2f\n", f[0], f[1], f[0] / f[1]);
    const auto i = Measure(independent, {[&] { return DecodeOurs(independent); },
                                         [&] { return DecodeZlib(independent, false); },
                                         [&] { return DecodeLibdeflate(independent); }});
    std::printf("independent blocks: project %7.1f MB/s  zlib %7.1f MB/s  libdeflate %7.1f MB/s  "
                "ratio to zlib %.2f  to libdeflate %.2f\n",
                i[0], i[1], i[2], i[0] / i[1], i[0] / i[2]);
    return 0;
}
