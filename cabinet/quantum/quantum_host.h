// The host callbacks a Quantum handle carries; every allocation and spill-file access of the
// decoder goes through the ones of the handle in use.
#pragma once

#include "cabinet/codec.h"

using QuantumHost = CabHostCallbacks;
