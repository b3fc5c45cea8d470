// The names of the reader's error codes and a sentence for each, for cabtool's messages.
#pragma once

#include <cstdint>

namespace cabtool {

const char* CabErrorName(int32_t code);
const char* CabErrorSentence(int32_t code);

}  // namespace cabtool
