// The descriptor of one Ethernet frame crossing a virtual Ethernet port. It
// and the bytes it points to belong to the caller and live only during the
// call; a callee copies what it keeps.
#pragma once

#include <cstdint>

class EthernetFrame {
public:
    static constexpr int32_t kAddressBytes = 6;
    static constexpr int32_t kHeaderBytes = 14;
    static constexpr int32_t kTrailerBytes = 4;

    // The four pointers into `data` (destination address first, no frame
    // check sequence); a pointer whose bytes would lie outside a frame of
    // `length` bytes is null.
    EthernetFrame(uint8_t* data, int32_t length);

    // Whether the destination is `address` or the broadcast address; false
    // when the frame has no destination.
    bool isForAddressOrBroadcast(const uint8_t* address) const;

    uint8_t* data;
    int32_t length;
    uint8_t* destination;
    uint8_t* source;
    uint8_t* typeField;
    uint8_t* trailer;
};
