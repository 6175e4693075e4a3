// A bus slave port that answers every access with one fixed outcome and
// serves one read-only 4 KiB page, filled with a repeated pattern, at every
// page of its address space. Bus mappers end their aborting and ignoring
// routes in two of them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "bus/protocol/bus_ports.h"

namespace qfx {

// Response kinds: 0 OK, 1 ABORT, 2 DECODEABORT, any other the result 0.
struct SingleValueSlaveConfig {
    std::vector<uint8_t> pattern;  // empty: zeros
    uint32_t readKind = 0;
    uint32_t writeKind = 0;
    bool directAccess = false;  // answers probes and hands out read grants

    explicit SingleValueSlaveConfig(uint32_t kind) : readKind(kind), writeKind(kind) {}
    SingleValueSlaveConfig(uint32_t readResponse, uint32_t writeResponse)
        : readKind(readResponse), writeKind(writeResponse) {}
    SingleValueSlaveConfig(std::vector<uint8_t> fill, uint32_t writeResponse)
        : pattern(std::move(fill)), writeKind(writeResponse) {}

    void setDirectAccess(bool enabled) { directAccess = enabled; }
};

// The name under which the bus mappers know the record.
using MapperPortState = SingleValueSlaveConfig;

// A new slave, owned by the caller: a bus port whose "read", "write",
// "debugRead", "debugWrite", "doReadAccess" and "doWriteAccess" it serves.
Bus* createSingleValueSlave(const SingleValueSlaveConfig& config);

}  // namespace qfx
