/*
 * Splits each block into literals and matches and codes them through adaptive models. EncodeBlock
 * enters the positions already passed into the hash chains, looks for a match, checks whether
 * waiting one byte finds a longer one, and hands its choice to the coder. History, chains and
 * models carry over between blocks, so blocks must come in folder order, with Reset before a new
 * folder; the coder's output is closed after each block.
 */
#include "tools/quantum_encoder/quantum_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "cabinet/codec.h"
#include "cabinet/quantum/quantum_format.h"
#include "cabinet/quantum/quantum_slots.h"

namespace {

constexpr uint32_t kHashBits = 16;
constexpr uint32_t kMaxChain = 256;
constexpr uint32_t kMaxMatch = 259;
constexpr uint32_t kLazyLimit = 32;  // a shorter match waits a byte for a longer one

uint32_t Hash(const uint8_t* p) {
    return ((uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]) * 2654435761u) >> (32 - kHashBits);
}

// The slot whose range of values holds value.
template <std::size_t N>
uint32_t SlotOf(const std::array<uint32_t, N>& bases, uint32_t value) {
    // upper_bound finds the first base above value, and the slot is the one before it: bases 0, 1,
    // 2, 4 put value 3 in slot 2. The bases must ascend from 0, or a value below the first would
    // wrap.
    return static_cast<uint32_t>(std::upper_bound(bases.begin(), bases.end(), value) - bases.begin() - 1);
}

}  // namespace

QuantumEncoder::QuantumEncoder(uint32_t windowBits) : windowBits_(windowBits), windowSize_(0) {
    if (windowBits < kQuantumMinWindowBits || windowBits > kQuantumMaxWindowBits) {
        throw std::runtime_error("window bits must be 10 to 21");
    }
    windowSize_ = uint32_t{1} << windowBits;
    Reset();
}

void QuantumEncoder::Reset() {
    QuantumModelSetInit(models_, windowBits_);
    history_.clear();
    head_.assign(std::size_t{1} << kHashBits, -1);
    prev_.clear();
    inserted_ = 0;
}

std::vector<uint8_t> QuantumEncoder::EncodeBlock(std::span<const uint8_t> block) {
    if (block.size() > CAB_MAX_BLOCK_SIZE) {
        throw std::runtime_error("a Quantum block holds at most 32768 bytes");
    }
    std::size_t pos = history_.size();
    // Added before the search so that matches can copy from earlier blocks; end keeps them from
    // running past this block.
    history_.insert(history_.end(), block.begin(), block.end());
    const std::size_t end = history_.size();
    while (pos < end) {
        // Enters only positions before pos, so FindMatch cannot return pos itself at offset 0.
        InsertUpTo(pos);
        Match match = FindMatch(pos, end);
        if (match.length > 0 && match.length < kLazyLimit && pos + 1 < end) {
            InsertUpTo(pos + 1);
            // If 4 bytes match here and 6 at the next byte, this byte goes out as a literal and
            // the next pass searches again from there.
            if (FindMatch(pos + 1, end).length > match.length) {
                match.length = 0;  // a literal, then the longer match
            }
        }
        if (match.length == 0) {
            EncodeLiteral(history_[pos]);
            ++pos;
        } else {
            EncodeMatch(match.length, match.offset);
            pos += match.length;
        }
    }
    return FinishBlock();
}

std::vector<uint8_t> QuantumEncoder::FinishBlock() { return coder_.Finish(); }

void QuantumEncoder::InsertUpTo(std::size_t pos) {
    prev_.resize(history_.size(), -1);
    // The last two bytes lack a full 3-byte prefix, so inserted_ stops before them and a later
    // block's call picks them up.
    for (; inserted_ < pos && inserted_ + 2 < history_.size(); ++inserted_) {
        const uint32_t h = Hash(&history_[inserted_]);
        prev_[inserted_] = head_[h];
        head_[h] = static_cast<int32_t>(inserted_);
    }
}

bool QuantumEncoder::Encodable(uint32_t length, uint32_t offset) const {
    if (length >= kQuantumMinLongMatch) {
        return offset <= windowSize_;
    }
    // The short and medium lengths have a limited reach of their own, so a copy of that length is
    // refused when it lies too far back, even inside the window.
    const uint32_t reach = length == kQuantumShortMatch ? kQuantumShortMatchReach : kQuantumMediumMatchReach;
    return offset <= std::min(windowSize_, reach);
}

// The longest match the nearest-first chain offers that some selector can code.
QuantumEncoder::Match QuantumEncoder::FindMatch(std::size_t pos, std::size_t end) const {
    Match best{0, 0};
    const std::size_t limit = std::min<std::size_t>(end - pos, kMaxMatch);
    // Near the block's end too few bytes remain for a match; returning here also keeps Hash from
    // reading past history_.
    if (limit < kQuantumShortMatch) {
        return best;
    }
    const uint8_t* here = &history_[pos];
    int32_t candidate = head_[Hash(here)];
    for (uint32_t chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        const std::size_t offset = pos - static_cast<std::size_t>(candidate);
        // Candidates come nearest first, so the offsets only grow from here.
        if (offset > windowSize_) {
            break;
        }
        const uint8_t* there = &history_[static_cast<std::size_t>(candidate)];
        std::size_t length = 0;
        while (length < limit && there[length] == here[length]) {
            ++length;
        }
        // A candidate that Encodable refuses doesn't end the walk, since a farther one may be
        // longer and can then be coded. Equal lengths keep the nearer offset.
        if (length >= kQuantumShortMatch && length > best.length &&
            Encodable(static_cast<uint32_t>(length), static_cast<uint32_t>(offset))) {
            best = {static_cast<uint32_t>(length), static_cast<uint32_t>(offset)};
            if (length == limit) {
                break;
            }
        }
        candidate = prev_[static_cast<std::size_t>(candidate)];
    }
    return best;
}

void QuantumEncoder::EncodeLiteral(uint8_t byte) {
    const uint32_t group = byte / kQuantumLiteralGroupSize;
    coder_.Encode(models_.selector, group);
    coder_.Encode(models_.literal[group], byte % kQuantumLiteralGroupSize);
}

void QuantumEncoder::EncodeMatch(uint32_t length, uint32_t offset) {
    // The selector alone fixes this length, so only the offset follows.
    if (length == kQuantumShortMatch) {
        coder_.Encode(models_.selector, kQuantumShortMatchSelector);
        EncodeOffset(models_.position3, offset);
        return;
    }
    if (length == kQuantumMediumMatch) {
        coder_.Encode(models_.selector, kQuantumMediumMatchSelector);
        EncodeOffset(models_.position4, offset);
        return;
    }
    coder_.Encode(models_.selector, kQuantumLongMatchSelector);
    const uint32_t value = length - kQuantumMinLongMatch;
    const uint32_t slot = SlotOf(kQuantumLengthBase, value);
    coder_.Encode(models_.length, slot);
    coder_.RawBits(value - kQuantumLengthBase[slot], kQuantumLengthExtraBits[slot]);
    EncodeOffset(models_.position, offset);
}

void QuantumEncoder::EncodeOffset(QuantumModel& model, uint32_t offset) {
    // Offset 1 is coded as value 0. An offset of 0 would wrap, but FindMatch gives none along with
    // a match.
    const uint32_t value = offset - 1;
    const uint32_t slot = SlotOf(kQuantumPositionBase, value);
    coder_.Encode(model, slot);
    coder_.RawBits(value - kQuantumPositionBase[slot], kQuantumPositionExtraBits[slot]);
}
