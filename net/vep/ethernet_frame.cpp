/*
 * Finds the address, type and trailer fields of a frame inside the caller's buffer, with null for
 * a field that does not fit, and tells from the destination whether the frame concerns a given
 * station.
 */
#include "net/vep/ethernet_frame.h"

#include <algorithm>
#include <cstring>

namespace {

// `data + offset` when `bytes` bytes from there lie inside the frame.
uint8_t* within(uint8_t* data, int32_t length, int32_t offset, int32_t bytes) {
    // The offset can be negative for the trailer: a 3-byte frame puts it at -1, which gives null.
    return offset >= 0 && offset + bytes <= length ? data + offset : nullptr;
}

}  // namespace

EthernetFrame::EthernetFrame(uint8_t* frameData, int32_t frameLength)
    : data(frameData),
      length(frameLength),
      destination(within(frameData, frameLength, 0, kAddressBytes)),
      source(within(frameData, frameLength, kAddressBytes, kAddressBytes)),
      typeField(within(frameData, frameLength, 2 * kAddressBytes, 2)),
      trailer(within(frameData, frameLength, frameLength - kTrailerBytes, kTrailerBytes)) {}

bool EthernetFrame::isForAddressOrBroadcast(const uint8_t* address) const {
    if (destination == nullptr) return false;
    if (std::memcmp(destination, address, kAddressBytes) == 0) return true;
    return std::all_of(destination, destination + kAddressBytes, [](uint8_t b) { return b == 0xFF; });
}
