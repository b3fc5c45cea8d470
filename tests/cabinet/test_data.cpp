// Reproducible test contents.
#include "tests/cabinet/test_data.h"

#include <random>

namespace cabtest {

// Generates bytes that depend only on kind, size and seed, as the standard fixes the output of
// mt19937. The loop appends whole units, a byte, a word or a four-byte value, until size is
// reached; size 0 skips it.
std::vector<uint8_t> MakeContent(Content kind, size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    out.reserve(size);
    static const char* const kWords[] = {"form ", "mail ", "recipient ", "subject ", "the ", "of ", "template ",
                                         "gateway\r\n", "cabinet ", "folder ", "<td>", "</td>\n", "SMTP ", "a "};
    while (out.size() < size) {
        switch (kind) {
        case Content::Random:
            out.push_back(static_cast<uint8_t>(rng()));
            break;
        case Content::Text:
            for (const char* c = kWords[rng() % std::size(kWords)]; *c != '\0'; ++c) out.push_back(static_cast<uint8_t>(*c));
            break;
        case Content::Binary: {
            // Records of little-endian counters with small noise, like tables in executables.
            const uint32_t value = static_cast<uint32_t>(out.size() / 16) * 3 + (rng() % 4 == 0 ? rng() % 256 : 0);
            // The lowest byte goes first. Without noise, the four values at offsets 32 to 47 are
            // all 2 * 3 = 6.
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
            break;
        }
        }
    }
    // A word or a value can overshoot: Binary with size 1 has four bytes here and keeps the first.
    out.resize(size);
    return out;
}

const char* ContentName(Content kind) {
    switch (kind) {
    case Content::Random:
        return "random";
    case Content::Text:
        return "text";
    case Content::Binary:
        return "binary";
    }
    return "?";
}

}  // namespace cabtest
