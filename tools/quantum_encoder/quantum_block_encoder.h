// The Quantum encoder as a cabinet writer block encoder: folders with type word 2 and the window
// bits in bits 8-12.
#pragma once

#include <cstdint>
#include <memory>

#include "tools/cabwriter/block_encoder.h"

std::unique_ptr<cabwriter::BlockEncoder> MakeQuantumBlockEncoder(uint32_t windowBits);
