#include "tools/lzx_encoder/sample_content.h"

#include <random>
#include <string>

namespace lzxenc {

namespace {

// A vocabulary of made-up words, drawn with a skewed distribution like the words of real text.
class TextSource {
public:
    explicit TextSource(std::mt19937& random) : random_(random) {
        static const char* const kSyllables[] = {"an", "ber", "cal", "do", "en", "fir", "ga", "hol", "in", "jo",
                                                 "ka", "lu", "mer", "no", "or", "pe", "qui", "ra", "sto", "tu"};
        for (int i = 0; i < 3000; ++i) {
            std::string word;
            for (uint32_t n = 1 + random_() % 4; n > 0; --n) word += kSyllables[random_() % std::size(kSyllables)];
            words_.push_back(word);
        }
    }
    void Append(std::vector<uint8_t>& out) {
        // A cubed uniform draw favours the first words.
        const double u = std::uniform_real_distribution<double>(0, 1)(random_);
        const std::string& word = words_[static_cast<size_t>(u * u * u * static_cast<double>(words_.size()))];
        out.insert(out.end(), word.begin(), word.end());
        const uint32_t r = random_() % 20;
        out.push_back(r == 0 ? '\n' : r == 1 ? ',' : r == 2 ? '.' : ' ');
    }

private:
    std::mt19937& random_;
    std::vector<std::string> words_;
};

void AppendExecutable(std::mt19937& random, std::vector<uint8_t>& out) {
    // Calls to a few dozen routines, written relative to the call's own position as the
    // processor wants them; the E8 translation turns them back into repeating absolute addresses.
    const uint32_t routine = 0x1000 + (random() % 48) * 0x2345;
    const uint32_t relative = routine - static_cast<uint32_t>(out.size());
    out.push_back(0xE8);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(relative >> (8 * i)));
    static const uint8_t kOps[] = {0x55, 0x8B, 0xEC, 0x83, 0xC4, 0x89, 0x45, 0xFC, 0xE8, 0x00, 0x24, 0x08};
    for (uint32_t i = random() % 12; i > 0; --i) out.push_back(kOps[random() % std::size(kOps)]);
}

}  // namespace

std::vector<uint8_t> MakeContent(Content content, size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    TextSource text(random);
    std::vector<uint8_t> out;
    out.reserve(size + 1024);
    // Mixed content, in pieces of 40000 bytes: 40 % text, 30 % code, 15 % runs, 15 % random.
    static const Content kMix[] = {Content::Text, Content::Executable, Content::Text, Content::Runs,
                                   Content::Executable, Content::Text, Content::Random, Content::Executable,
                                   Content::Text, Content::Random, Content::Text, Content::Executable,
                                   Content::Runs, Content::Text, Content::Executable, Content::Random,
                                   Content::Text, Content::Executable, Content::Runs, Content::Text};
    while (out.size() < size) {
        const Content kind = content == Content::Mixed ? kMix[out.size() / 40000 % std::size(kMix)] : content;
        switch (kind) {
        case Content::Text:
            text.Append(out);
            break;
        case Content::Random:
            for (int i = 0; i < 16; ++i) out.push_back(static_cast<uint8_t>(random()));
            break;
        case Content::Executable:
            AppendExecutable(random, out);
            break;
        case Content::Runs:
            out.insert(out.end(), 1 + random() % 600, static_cast<uint8_t>(random() % 3));
            break;
        case Content::Mixed:
            break;
        }
    }
    out.resize(size);
    return out;
}

}  // namespace lzxenc
