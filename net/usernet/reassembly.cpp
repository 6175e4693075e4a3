/*
 * Gathers fragments into one buffer per datagram, with a parallel map of the bytes that have
 * arrived, so order, repeats and overlaps do not matter to completeness. Deadlines are checked
 * only when a fragment comes in; no timer runs here.
 */
#include "net/usernet/reassembly.h"

#include <algorithm>
#include <cstring>

namespace UserNetProxy {

reassembly_table::buffer& reassembly_table::make_entry(const key& id, uint64_t now) {
    for (auto it = buffers_.begin(); it != buffers_.end();)
        it = now >= it->second.deadline ? buffers_.erase(it) : std::next(it);
    if (buffers_.size() >= kMaxEntries) {
        const auto earliest = std::min_element(
            buffers_.begin(), buffers_.end(),
            [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
        buffers_.erase(earliest);
    }
    // The id is not in the table at this point, so this creates the entry and its buffers.
    return buffers_[id];
}

std::optional<std::vector<uint8_t>> reassembly_table::add(const key& id, const fragment& piece,
                                                          uint64_t now) {
    // Refused before any entry is made or evicted for it.
    if (piece.offset + piece.length > kMaxPayloadEnd) return std::nullopt;
    auto found = buffers_.find(id);
    // Bytes of an expired datagram must not mix with a new one that reuses its identification.
    if (found != buffers_.end() && now >= found->second.deadline) {
        buffers_.erase(found);
        found = buffers_.end();
    }
    buffer& entry = found != buffers_.end() ? found->second : make_entry(id, now);

    std::memcpy(entry.data.get() + piece.offset, piece.payload, piece.length);
    std::memset(entry.filled.get() + piece.offset, 1, piece.length);
    if (!piece.more) entry.total = piece.offset + piece.length;
    // The TTL counts as seconds: 64 allows 64000 ms. Later fragments can bring the deadline nearer
    // but never put it off.
    entry.deadline = std::min(entry.deadline, now + uint64_t{piece.ttl} * 1000);
    if (entry.total == buffer::kUnknownTotal) return std::nullopt;
    const uint8_t* filled = entry.filled.get();
    // A zero marks a gap: if only the last fragment, bytes 1480 to 2000, has come, the search
    // stops at 0.
    if (std::find(filled, filled + entry.total, 0) != filled + entry.total) return std::nullopt;

    // Copied out first, because erasing the entry frees its buffers.
    std::vector<uint8_t> payload(entry.data.get(), entry.data.get() + entry.total);
    buffers_.erase(id);
    return payload;
}

}  // namespace UserNetProxy
