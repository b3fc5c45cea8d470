// The cabinet block checksum.
#include "cabinet/format.h"

// XORs the data into `seed` one 32-bit word at a time, then adds the one to three bytes left over.
uint32_t CabChecksum(const void* data, uint32_t size, uint32_t seed) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t sum = seed;
    uint32_t groups = size / 4;
    for (uint32_t i = 0; i < groups; ++i, p += 4) sum ^= CabGetU32(p);
    // The first leftover byte lands highest: 01 02 03 adds 0x010203.
    switch (size % 4) {
    case 3:
        sum ^= (static_cast<uint32_t>(p[0]) << 16) ^ (static_cast<uint32_t>(p[1]) << 8) ^ p[2];
        break;
    case 2:
        sum ^= (static_cast<uint32_t>(p[0]) << 8) ^ p[1];
        break;
    case 1:
        sum ^= p[0];
        break;
    default:
        break;
    }
    return sum;
}

uint32_t CabDataBlockChecksum(const uint8_t* headerTail, uint32_t headerTailSize, const uint8_t* data,
                              uint32_t dataSize) {
    // The data's sum seeds the header's, so each part handles its own leftover bytes; joining the
    // buffers could give another result.
    return CabChecksum(headerTail, headerTailSize, CabChecksum(data, dataSize, 0));
}
