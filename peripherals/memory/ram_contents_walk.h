// The walk of a debugger's access over a RAM window, stretch by stretch of
// the storage that holds it: `units` bytes from `offset` modulo the window
// size (unreduced for size 0), wrapping to the window's start after its last
// byte. `storageAt`(address, &end) gives the host pointer of the byte at
// `address` and the exclusive end of its contiguous storage; `move`(host,
// first, count) moves `count` bytes between the host storage and the
// access's values from value index `first`. An empty stretch or a null
// pointer ends the walk with an error, the bytes already moved staying
// moved; an access of 0 units succeeds.
#pragma once

#include <algorithm>
#include <cstdint>

#include "debug/core/qedi_return.h"

namespace loom::periph {

template <class StorageAt, class Move>
AccessFuncResult walkRamContents(uint64_t windowSize, uint64_t offset, uint32_t units, StorageAt storageAt,
                                 Move move) {
    uint64_t address = windowSize != 0 ? offset % windowSize : offset;
    uint32_t done = 0;
    while (done < units) {
        unsigned long end = 0;
        auto* host = storageAt(address, &end);
        uint64_t stretch = end > address ? end - address : 0;
        if (windowSize != 0) stretch = std::min(stretch, windowSize - address);
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(stretch, units - done));
        if (host == nullptr || count == 0) return quorix::QEDI_RET_GENERAL_ERROR;
        move(host, done, count);
        done += count;
        address += count;
        if (windowSize != 0 && address == windowSize) address = 0;
    }
    return quorix::QEDI_RET_OK;
}

}  // namespace loom::periph
