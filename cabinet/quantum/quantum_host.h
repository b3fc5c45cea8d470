// The host callbacks a Quantum handle carries; every allocation and spill-file access of the
// decoder goes through the ones of the handle in use.
#pragma once

#include "cabinet/codec.h"

struct QuantumHost {
    CabAllocFn alloc;
    CabFreeFn free;
    CabOpenFn open;
    CabReadFn read;
    CabWriteFn write;
    CabCloseFn close;
    CabSeekFn seek;
};
