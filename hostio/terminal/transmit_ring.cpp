/*
 * Lets one thread drop old bytes while another sends a copy of them: a peek notes the drop count,
 * and consumeSent() subtracts what was dropped since.
 */
#include "hostio/terminal/transmit_ring.h"

#include <algorithm>

bool TransmitRing::pushDroppingOldest(uint8_t byte) {
    bool dropped = false;
    {
        std::lock_guard<std::mutex> guard(readLock_);
        if (ring_.full()) {
            ring_.skip(1);
            ++dropped_;
            dropped = true;
        }
    }
    // Only this thread fills the ring, so the room made above stays.
    ring_.put(byte);
    return dropped;
}

TransmitRing::Peeked TransmitRing::peek(uint8_t* out, uint32_t count) {
    std::lock_guard<std::mutex> guard(readLock_);
    return Peeked{ring_.peek(out, count), dropped_};
}

void TransmitRing::consumeSent(uint32_t sent, const Peeked& peeked) {
    std::lock_guard<std::mutex> guard(readLock_);
    // The unsigned difference survives a wrap of the counter. With 100 sent and 30 dropped since,
    // 70 are skipped; with 120 dropped, none, as the drops already covered the range.
    const uint32_t droppedSince = dropped_ - peeked.dropMark;
    if (sent > droppedSince) ring_.skip(sent - droppedSince);
}
