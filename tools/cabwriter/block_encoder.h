// The interface through which the cabinet writer compresses a folder, one data block at a time,
// and the two encoders built in: stored and MSZIP. Other codecs' encoders implement BlockEncoder
// in their own directories. Encoders report failure by throwing std::runtime_error.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace cabwriter {

// The most uncompressed bytes a data block holds; every block but a folder's last holds exactly this.
inline constexpr uint32_t kMaxBlockBytes = 32768;

class BlockEncoder {
public:
    virtual ~BlockEncoder() = default;
    // The folder's compression type word: bits 0-3 the codec, bits 8-12 the window.
    virtual uint16_t TypeWord() const = 0;
    // Called before the first block of every folder; the encoder starts a fresh stream.
    virtual void StartFolder() = 0;
    // The compressed bytes (the block's cbData bytes) for one block of 1 to kMaxBlockBytes bytes.
    virtual std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> block) = 0;
};

// Copies the bytes unchanged (type word 0).
std::unique_ptr<BlockEncoder> MakeStoredEncoder();

// "CK" and a raw Deflate stream per block, with the previous 32 KB of the folder as preset
// dictionary so that matches reach into the preceding block (type word 1). level is zlib's 0-9.
std::unique_ptr<BlockEncoder> MakeMszipEncoder(int level = 9);

}  // namespace cabwriter
