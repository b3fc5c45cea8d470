#include "cabinet/quantum/quantum_model.h"

#include <utility>

#include "cabinet/quantum/quantum_slots.h"

namespace {

constexpr uint32_t kLiteralSymbols = 64;
constexpr uint32_t kSelectorSymbols = 7;
constexpr uint32_t kFirstShiftsLeft = 4;
constexpr uint32_t kRebuildInterval = 50;
constexpr uint32_t kIncrement = 8;
constexpr uint32_t kTotalLimit = 3800;

void Halve(QuantumModel& model) {
    QuantumSymbol* records = model.records;
    for (uint32_t i = model.symbolCount; i-- > 0;) {
        records[i].cumFreq >>= 1;
        if (records[i].cumFreq <= records[i + 1].cumFreq) {
            records[i].cumFreq = records[i + 1].cumFreq + 1;
        }
    }
}

// Frequencies recomputed from the cumulative ones, sorted largest first so that the decoder's
// linear search meets the frequent symbols early, then accumulated again.
void Rebuild(QuantumModel& model) {
    QuantumSymbol* records = model.records;
    const uint32_t n = model.symbolCount;
    for (uint32_t i = 0; i < n; ++i) {
        records[i].cumFreq = (records[i].cumFreq - records[i + 1].cumFreq + 1) >> 1;
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        for (uint32_t j = i + 1; j < n; ++j) {
            if (records[j].cumFreq > records[i].cumFreq) {
                std::swap(records[i], records[j]);
            }
        }
    }
    for (uint32_t i = n; i-- > 0;) {
        records[i].cumFreq += records[i + 1].cumFreq;
    }
}

void Rescale(QuantumModel& model) {
    if (--model.shiftsLeft != 0) {
        Halve(model);
        return;
    }
    model.shiftsLeft = kRebuildInterval;
    Rebuild(model);
}

}  // namespace

void QuantumModelInit(QuantumModel& model, uint32_t symbolCount) {
    model.symbolCount = symbolCount;
    model.shiftsLeft = kFirstShiftsLeft;
    for (uint32_t i = 0; i <= symbolCount; ++i) {
        model.records[i] = {symbolCount - i, i};
    }
}

void QuantumModelSetInit(QuantumModelSet& models, uint32_t windowBits) {
    QuantumModelInit(models.selector, kSelectorSymbols);
    for (QuantumModel& literal : models.literal) {
        QuantumModelInit(literal, kLiteralSymbols);
    }
    QuantumModelInit(models.length, kQuantumLengthSlots);
    QuantumModelInit(models.position3, QuantumPositionSlotsBelow(windowBits, kQuantumShortMatchReach));
    QuantumModelInit(models.position4, QuantumPositionSlotsBelow(windowBits, kQuantumMediumMatchReach));
    QuantumModelInit(models.position, QuantumPositionSlotsBelow(windowBits, uint32_t{1} << windowBits));
}

void QuantumModelUpdate(QuantumModel& model, uint32_t index) {
    for (uint32_t i = 0; i <= index; ++i) {
        model.records[i].cumFreq += kIncrement;
    }
    if (model.records[0].cumFreq > kTotalLimit) {
        Rescale(model);
    }
}
