// What a channel keeps to walk its source and destination areas: the values
// captured when a command starts, the line bases, the template positions, the
// unit counters of the running command and the autoreload snapshot.
#pragma once

#include <array>
#include <cstdint>

namespace ns_uvo_dmac {

struct ReloadSnapshot {
    bool taken = false;
    std::uint32_t sourceXCount = 0;
    std::uint16_t sourceLines = 0;
    std::uint32_t destinationXCount = 0;
    std::uint16_t destinationLines = 0;
    std::uint64_t sourceAddress = 0;
    std::uint64_t destinationAddress = 0;
};

struct AddressState {
    // By side: index 0 the destination, 1 the source (the side's bool).
    std::array<std::uint64_t, 2> startAddress{};
    std::array<std::uint32_t, 2> startXCount{};
    std::array<std::uint64_t, 2> lineBase{};
    std::array<std::uint32_t, 2> templatePosition{};
    // The CH_YSIZE word at the start: source lines low, destination lines high.
    std::uint32_t startLines = 0;
    bool twoDimensional = false;
    std::uint32_t unitsRead = 0;
    std::uint32_t unitsWritten = 0;
    // Destination units written from CH_FILLVAL rather than from the FIFO.
    std::uint32_t fillUnits = 0;
    // The destination takes its data from the stream input.
    bool streamIn = false;
    ReloadSnapshot reload;
};

}  // namespace ns_uvo_dmac
