// Host callbacks for the cabinet reader with Quantum folders: the cabinet test host's files and
// memory, except that allocations of one size can be refused (so that the Quantum window must be
// paged) and the spill file is the Quantum test host's in-memory file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/cab_reader.h"

namespace quantum_test {

// Refuses allocations of the window of windowBits (0: none), after granting as many of that
// size as the reader makes before it creates the codec.
void RefuseWindow(uint32_t windowBits);

// Extracts the cabinets in turn on one reader on the routed callbacks into the current memory
// host's "out/" files; the error code, or CABERR_NONE.
int32_t ExtractAll(const std::vector<std::string>& names);

}  // namespace quantum_test
