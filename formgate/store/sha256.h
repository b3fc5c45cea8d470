// SHA-256 (FIPS 180-4) of bytes given in pieces, for the digest the store keeps of each uploaded
// file. Its own few lines rather than OpenSSL's, so that storing a file opens no crypto library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Sha256 {
public:
    void Add(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; the object is spent after it.
    std::string HexDigest();

private:
    void Block(const unsigned char* block);

    std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};
