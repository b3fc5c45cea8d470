// The adaptive frequency models of the Quantum format, shared by the decoder and the test encoder:
// initialisation, the update after each coded symbol (adaptation, halving and the periodic rebuild
// with its exchange sort) and the set of nine models a stream uses. Both directions must update
// through these functions so that their models stay identical.
#pragma once

#include <cstdint>

inline constexpr uint32_t kQuantumMaxModelSymbols = 64;

// Record 0's cumulative frequency is the model's total; record symbolCount's is always 0.
struct QuantumSymbol {
    uint32_t cumFreq;
    uint32_t symbol;
};

struct QuantumModel {
    uint32_t symbolCount;
    uint32_t shiftsLeft;  // rescales left until the next rebuild
    QuantumSymbol records[kQuantumMaxModelSymbols + 1];
};

struct QuantumModelSet {
    QuantumModel selector;
    QuantumModel literal[4];
    QuantumModel length;
    QuantumModel position3;  // selector 4: matches of length 3
    QuantumModel position4;  // selector 5: matches of length 4
    QuantumModel position;   // selector 6
};

void QuantumModelInit(QuantumModel& model, uint32_t symbolCount);

// Every model back to its initial state, position models sized for the window.
void QuantumModelSetInit(QuantumModelSet& models, uint32_t windowBits);

// Adapts the model after record index was coded, rescaling it when its total grows too large.
void QuantumModelUpdate(QuantumModel& model, uint32_t index);
