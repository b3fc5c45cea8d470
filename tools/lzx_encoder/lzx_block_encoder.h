// LZX for the cabinet writer: each data block of a folder becomes one frame of the encoder's
// stream, so the folder type word carries codec 3 and the window bits.
#pragma once

#include <memory>

#include "tools/cabwriter/block_encoder.h"
#include "tools/lzx_encoder/lzx_encoder.h"

namespace lzxenc {

// Frames are encoded as the writer hands them over; blocks longer than one frame get trees that
// can code any symbol (see Encoder::EncodeFrame).
std::unique_ptr<cabwriter::BlockEncoder> MakeLzxBlockEncoder(const Options& options);

}  // namespace lzxenc
