// The adaptive frequency models of the Quantum format, shared by the decoder and the test encoder:
// initialisation, the update after each coded symbol (adaptation, halving and the periodic rebuild
// with its exchange sort) and the set of nine models a stream uses. Both directions must update
// through these functions so that their models stay identical.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kQuantumMaxModelSymbols = 64;

// Records 0 to symbolCount, each a cumulative frequency and a symbol, kept in two arrays so that
// the adaptation of a run of frequencies vectorises. Record 0's cumulative frequency is the
// model's total, record symbolCount's is always 0, and they never increase along the records.
struct QuantumModel {
    uint32_t symbolCount;
    uint32_t shiftsLeft;  // rescales left until the next rebuild
    uint32_t cumFreq[kQuantumMaxModelSymbols + 1];
    uint32_t symbol[kQuantumMaxModelSymbols + 1];
};

struct QuantumModelSet {
    QuantumModel selector;
    QuantumModel literal[4];  // selectors 0 to 3
    QuantumModel length;
    QuantumModel position3;  // selector 4: matches of length 3
    QuantumModel position4;  // selector 5: matches of length 4
    QuantumModel position;   // selector 6
};

void QuantumModelInit(QuantumModel& model, uint32_t symbolCount);

// Every model back to its initial state, position models sized for the window.
void QuantumModelSetInit(QuantumModelSet& models, uint32_t windowBits);

inline constexpr uint32_t kQuantumModelIncrement = 8;
inline constexpr uint32_t kQuantumModelTotalLimit = 3800;

// Halves the model, or every so often rebuilds it; called when its total passed the limit.
void QuantumModelRescale(QuantumModel& model);

// A coded record's symbol and the cumulative frequencies that bound it, as they were before the
// model adapted.
struct QuantumCodedRecord {
    uint32_t symbol;
    uint32_t upper;  // the record's cumulative frequency
    uint32_t lower;  // the next record's
};

// Walks the records from the first, adapting each one it passes, to the first that isCoded(index)
// accepts, adapts that one too, and rescales the model when its total grew too large. isCoded must
// accept a record below symbolCount: the encoder's accepts its symbol's record, the decoder's the
// last record at the latest (the one after it has cumulative frequency 0), so the walk needs no
// bound. Decoder and encoder code every symbol through this one walk, so their models stay
// identical; it is inline because it runs for every symbol.
template <class IsCoded>
inline QuantumCodedRecord QuantumModelCode(QuantumModel& model, IsCoded isCoded) {
    uint32_t* cumFreq = model.cumFreq;
    std::size_t i = 0;  // as wide as a pointer, so that the loop steps through the records
    while (!isCoded(i)) {
        cumFreq[i] += kQuantumModelIncrement;
        ++i;
    }
    const QuantumCodedRecord coded{model.symbol[i], cumFreq[i], cumFreq[i + 1]};
    cumFreq[i] += kQuantumModelIncrement;
    if (cumFreq[0] > kQuantumModelTotalLimit) {
        QuantumModelRescale(model);
    }
    return coded;
}
