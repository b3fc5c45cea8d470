// `cabtool extract` and `cabtool test`: walk the cabinet and the following cabinets of its set,
// writing the selected files below the target directory (or to standard output), or decoding
// everything and writing nothing.
#pragma once

#include "cabinet/cabtool/options.h"

namespace cabtool {

int RunExtract(const Options& options);

}  // namespace cabtool
