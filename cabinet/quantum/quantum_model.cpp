/*
 * Sets up the adaptive frequency tables and ages them when their totals grow too large.
 * Frequencies are stored as cumulative sums falling to 0 at the end record, so a symbol's own
 * frequency is the difference between neighbours. Rescaling usually halves the sums in place and
 * periodically sorts the symbols by frequency; both keep every difference at least 1, so each
 * symbol stays codable.
 */
#include "cabinet/quantum/quantum_model.h"

#include <utility>

#include "cabinet/quantum/quantum_format.h"
#include "cabinet/quantum/quantum_slots.h"

namespace {

constexpr uint32_t kSelectorSymbols = kQuantumLongMatchSelector + 1;
// The first three rescales halve and the fourth rebuilds; after that, every fiftieth rebuilds.
constexpr uint32_t kFirstShiftsLeft = 4;
constexpr uint32_t kRebuildInterval = 50;

// Runs from the end so that the next record is already final when compared. Sums 5, 4, 0 become 3,
// 2, 0: 5 halves to 2, which equals its neighbour and is raised to 3.
void Halve(QuantumModel& model) {
    uint32_t* cumFreq = model.cumFreq;
    for (uint32_t i = model.symbolCount; i-- > 0;) {
        cumFreq[i] >>= 1;
        if (cumFreq[i] <= cumFreq[i + 1]) {
            cumFreq[i] = cumFreq[i + 1] + 1;
        }
    }
}

// Frequencies recomputed from the cumulative ones, sorted largest first so that the decoder's
// linear search meets the frequent symbols early, then accumulated again.
void Rebuild(QuantumModel& model) {
    uint32_t* freq = model.cumFreq;
    const uint32_t n = model.symbolCount;
    for (uint32_t i = 0; i < n; ++i) {
        // Going forwards, the next entry is still cumulative when read. Rounding up keeps a
        // frequency of 1 at 1.
        freq[i] = (freq[i] - freq[i + 1] + 1) >> 1;
    }
    // The exchange order decides how ties end up, so another sort would assign codes differently:
    // a, b, c with 2, 2, 3 become c, b, a, where a stable sort gives c, a, b.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        for (uint32_t j = i + 1; j < n; ++j) {
            if (freq[j] > freq[i]) {
                std::swap(freq[i], freq[j]);
                std::swap(model.symbol[i], model.symbol[j]);
            }
        }
    }
    for (uint32_t i = n; i-- > 0;) {
        freq[i] += freq[i + 1];
    }
}

}  // namespace

void QuantumModelRescale(QuantumModel& model) {
    if (--model.shiftsLeft != 0) {
        Halve(model);
        return;
    }
    model.shiftsLeft = kRebuildInterval;
    Rebuild(model);
}

// Each symbol starts with frequency 1, and the extra record at symbolCount gets the closing 0.
void QuantumModelInit(QuantumModel& model, uint32_t symbolCount) {
    model.symbolCount = symbolCount;
    model.shiftsLeft = kFirstShiftsLeft;
    for (uint32_t i = 0; i <= symbolCount; ++i) {
        model.cumFreq[i] = symbolCount - i;
        model.symbol[i] = i;
    }
}

void QuantumModelSetInit(QuantumModelSet& models, uint32_t windowBits) {
    QuantumModelInit(models.selector, kSelectorSymbols);
    for (QuantumModel& literal : models.literal) {
        QuantumModelInit(literal, kQuantumLiteralGroupSize);
    }
    QuantumModelInit(models.length, kQuantumLengthSlots);
    QuantumModelInit(models.position3, QuantumPositionSlotsBelow(windowBits, kQuantumShortMatchReach));
    QuantumModelInit(models.position4, QuantumPositionSlotsBelow(windowBits, kQuantumMediumMatchReach));
    QuantumModelInit(models.position, QuantumPositionSlotsBelow(windowBits, uint32_t{1} << windowBits));
}
