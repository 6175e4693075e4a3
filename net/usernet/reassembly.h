// Reassembly of fragmented IPv4 datagrams, keyed by (source, destination,
// identification). The table is bounded: a guest sending fragments with
// ever new identifications cannot make it grow past kMaxEntries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "net/usernet/packet.h"

namespace UserNetProxy {

class reassembly_table {
public:
    static constexpr std::size_t kMaxEntries = 64;
    static constexpr uint32_t kBufferBytes = 65536;
    // A 20-byte header and this much payload fit the 16-bit total length.
    static constexpr uint32_t kMaxPayloadEnd = 65515;

    struct key {
        uint32_t source;  // host order
        uint32_t destination;
        uint16_t identification;
        bool operator<(const key& other) const {
            return std::tie(source, destination, identification) <
                   std::tie(other.source, other.destination, other.identification);
        }
    };

    struct fragment {
        uint32_t offset;  // in bytes
        const uint8_t* payload;
        uint32_t length;
        bool more;
        uint8_t ttl;
    };

    // Adds one fragment at world time `now`; the whole payload once every
    // byte up to the last fragment's end has arrived.
    std::optional<std::vector<uint8_t>> add(const key& id, const fragment& piece, uint64_t now);

    std::size_t entries() const { return buffers_.size(); }

private:
    struct buffer {
        static constexpr uint32_t kUnknownTotal = kBufferBytes + 1;
        std::unique_ptr<uint8_t[]> data{new uint8_t[kBufferBytes]};
        std::unique_ptr<uint8_t[]> filled{new uint8_t[kBufferBytes]()};
        uint32_t total = kUnknownTotal;
        uint64_t deadline = UINT64_MAX;
    };

    // A fresh entry, making room first: expired entries go, then, when the
    // table is still full, the one with the earliest deadline.
    buffer& make_entry(const key& id, uint64_t now);

    std::map<key, buffer> buffers_;
};

}  // namespace UserNetProxy
