// The names of the reader's error codes and a sentence for each, for the messages of cabtool and
// setup. Unknown codes get "CABERR_UNKNOWN" and "unknown error".
#pragma once

#include <cstdint>

const char* CabErrorName(int32_t code);
const char* CabErrorSentence(int32_t code);
