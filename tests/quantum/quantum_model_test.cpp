// The adaptive model: its initial state, adaptation by 8, and rescaling above a total of 3800 —
// three halvings, then a rebuild that sorts the records, then a rebuild every fiftieth rescale.
#include <gtest/gtest.h>

#include <vector>

#include "cabinet/quantum/quantum_model.h"

namespace {

std::vector<uint32_t> Symbols(const QuantumModel& model) {
    std::vector<uint32_t> symbols;
    for (uint32_t i = 0; i < model.symbolCount; ++i) {
        symbols.push_back(model.symbol[i]);
    }
    return symbols;
}

// The frequency of record i is cumFreq[i] - cumFreq[i + 1], so the strict descent to zero means
// that no symbol has lost its frequency.
void ExpectWellFormed(const QuantumModel& model) {
    EXPECT_EQ(model.cumFreq[model.symbolCount], 0u);
    for (uint32_t i = 0; i < model.symbolCount; ++i) {
        EXPECT_GT(model.cumFreq[i], model.cumFreq[i + 1]) << "record " << i;
    }
    EXPECT_LE(model.cumFreq[0], 3800u);
}

// Codes symbol until the model rescales once; returns the total that set off the rescale (every
// update adds 8 to record 0).
uint32_t UpdateUntilRescale(QuantumModel& model, uint32_t symbol) {
    for (;;) {
        const uint32_t before = model.cumFreq[0];
        // Looks for the symbol by value, since a rebuild can move it to another record.
        QuantumModelCode(model, [&](uint32_t i) { return model.symbol[i] == symbol; });
        // An update by itself adds 8, so a lower total can only come from a rescale.
        if (model.cumFreq[0] < before) {
            return before + 8;
        }
    }
}

TEST(QuantumModel, StartsWithEverySymbolAtFrequencyOneInOrder) {
    QuantumModel model{};
    QuantumModelInit(model, 7);
    for (uint32_t i = 0; i <= 7; ++i) {
        EXPECT_EQ(model.cumFreq[i], 7 - i);
        EXPECT_EQ(model.symbol[i], i);
    }
    // Counts down to the first rebuild: three halvings, then the rebuild on the fourth rescale.
    EXPECT_EQ(model.shiftsLeft, 4u);
}

TEST(QuantumModel, CodingASymbolAddsEightToTheRecordsUpToItsOwn) {
    QuantumModel model{};
    QuantumModelInit(model, 4);
    // The bounds are cumFreq[2] = 2 and cumFreq[3] = 1 from before the update; then records 0 to 2
    // gain 8 each, so 4, 3, 2 become 12, 11, 10.
    const QuantumCodedRecord coded = QuantumModelCode(model, [](uint32_t i) { return i == 2; });
    EXPECT_EQ(coded.symbol, 2u);
    EXPECT_EQ(coded.upper, 2u);
    EXPECT_EQ(coded.lower, 1u);
    const uint32_t expected[] = {12, 11, 10, 1, 0};
    for (uint32_t i = 0; i <= 4; ++i) {
        EXPECT_EQ(model.cumFreq[i], expected[i]) << i;
    }
}

TEST(QuantumModel, RescalesHalveThriceThenRebuildEveryFiftieth) {
    QuantumModel model{};
    QuantumModelInit(model, 7);
    const std::vector<uint32_t> initialOrder = Symbols(model);
    for (int rescale = 1; rescale <= 3; ++rescale) {
        EXPECT_GT(UpdateUntilRescale(model, 6), 3800u);
        EXPECT_EQ(Symbols(model), initialOrder) << "halving keeps the order, rescale " << rescale;
        // The total starts at 7 and grows by 8, so the first rescale comes at 7 + 475 * 8 = 3807.
        // Adding 8 to at most 3800 gives at most 3808; the 7 leaves room for one more per symbol
        // where halving would make neighbours equal.
        EXPECT_LE(model.cumFreq[0], 3808u / 2 + 7);
        ExpectWellFormed(model);
    }
    UpdateUntilRescale(model, 6);
    EXPECT_EQ(model.symbol[0], 6u) << "the rebuild sorts the most frequent symbol first";
    EXPECT_EQ(model.shiftsLeft, 50u);
    ExpectWellFormed(model);

    const std::vector<uint32_t> sortedOrder = Symbols(model);
    // These are 49 halvings. Symbol 3 gains on 6 all the while, but its record stays where it is
    // until the next rebuild.
    for (int rescale = 5; rescale <= 53; ++rescale) {
        UpdateUntilRescale(model, 3);
        EXPECT_EQ(Symbols(model), sortedOrder) << "rescale " << rescale;
        ExpectWellFormed(model);
    }
    UpdateUntilRescale(model, 3);
    EXPECT_EQ(model.symbol[0], 3u) << "the 54th rescale rebuilds again";
    ExpectWellFormed(model);
}

TEST(QuantumModel, ASetSizesItsPositionModelsFromTheWindow) {
    QuantumModelSet models{};
    QuantumModelSetInit(models, 10);
    EXPECT_EQ(models.selector.symbolCount, 7u);
    EXPECT_EQ(models.literal[3].symbolCount, 64u);
    EXPECT_EQ(models.length.symbolCount, 27u);
    EXPECT_EQ(models.position3.symbolCount, 20u);
    EXPECT_EQ(models.position4.symbolCount, 20u);
    EXPECT_EQ(models.position.symbolCount, 20u);
    // A second init on the same set must replace the sizes: the largest window gives 2 * 21 = 42
    // slots, while position3 and position4 stop at 24 and 36.
    QuantumModelSetInit(models, 21);
    EXPECT_EQ(models.position3.symbolCount, 24u);
    EXPECT_EQ(models.position4.symbolCount, 36u);
    EXPECT_EQ(models.position.symbolCount, 42u);
}

}  // namespace
