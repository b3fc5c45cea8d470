/*
 * Builds a buffer by appending randomly chosen segments until the requested size is reached, then
 * cuts off the excess. One generator, seeded once, is passed by reference through every helper, so
 * adding, dropping or reordering a single draw changes all the bytes after it. Helpers only append
 * to the shared buffer, and the repeat helper also reads back what earlier segments left there.
 */
#include "tools/quantum_encoder/sample_content.h"

#include <algorithm>
#include <array>
#include <random>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 16> kWords = {
    "form ",  "mail ",    "gateway ", "recipient ", "subject ", "template ", "cabinet ", "folder ",
    "window ", "the ",    "and ",     "of ",        "<td>",     "</td>\n",   "value=\"", "\"; "};

void AppendText(std::vector<uint8_t>& out, std::size_t count, std::mt19937& random) {
    while (count > 0) {
        const std::string_view word = kWords[random() % kWords.size()];
        // The last word is cut short so that exactly count bytes are added.
        const std::size_t take = std::min(count, word.size());
        out.insert(out.end(), word.begin(), word.begin() + static_cast<std::ptrdiff_t>(take));
        count -= take;
    }
}

void AppendRecords(std::vector<uint8_t>& out, std::size_t count, std::mt19937& random) {
    uint32_t id = random() % 1000;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t field = i % 16;
        // Bytes 0 to 3 hold the id, low byte first; the other twelve are the same in every record,
        // from 68 at field 4 to 255 at field 15.
        out.push_back(field < 4 ? static_cast<uint8_t>(id >> (8 * field)) : static_cast<uint8_t>(field * 17));
        if (field == 15) {
            id += 1 + random() % 3;
        }
    }
}

void AppendNoise(std::vector<uint8_t>& out, std::size_t count, std::mt19937& random) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<uint8_t>(random()));
    }
}

void AppendRun(std::vector<uint8_t>& out, std::size_t count, std::mt19937& random) {
    out.insert(out.end(), count, static_cast<uint8_t>(random()));
}

// A copy of earlier data from up to two megabytes back, for long offsets.
void AppendRepeat(std::vector<uint8_t>& out, std::size_t count, std::mt19937& random) {
    // Too little data to copy from, as in the first segment, so text stands in.
    if (out.size() < count) {
        AppendText(out, count, random);
        return;
    }
    const std::size_t reach = std::min<std::size_t>(out.size() - count, std::size_t{2} << 20);
    // The source ends at or before the old end: with 5000 bytes and count 1000, start falls in 0
    // to 4000.
    const std::size_t start = out.size() - count - random() % (reach + 1);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(out[start + i]);
    }
}

}  // namespace

std::vector<uint8_t> MixedContent(std::size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    // A segment adds at most 4015 bytes to a buffer still below size, so it never reallocates.
    out.reserve(size + 4096);
    while (out.size() < size) {
        const std::size_t count = 16 + random() % 4000;
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            AppendText(out, count, random);
            break;
        case 3:
            AppendRecords(out, count, random);
            break;
        case 4:
            // Count is at least 16, so even this smallest share adds 2 bytes and the loop
            // advances.
            AppendNoise(out, count / 8, random);
            break;
        case 5:
            AppendRun(out, count / 4, random);
            break;
        default:
            AppendRepeat(out, count, random);
            break;
        }
    }
    out.resize(size);
    return out;
}
