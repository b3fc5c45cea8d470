// `cabtool list`: the entries of one cabinet with size, date, folder and compression.
#pragma once

#include "cabinet/cabtool/options.h"

namespace cabtool {

int RunList(const Options& options);

}  // namespace cabtool
