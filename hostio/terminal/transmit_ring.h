// The ring of bytes on their way to the client. Its producer (the simulation
// thread) appends and, when the ring is full, drops the oldest byte; its
// consumer (the listener thread) peeks, sends without holding anything, and
// then consumes what it sent. Both move the read index, so every move of it
// happens under one small lock, and a drop made while a peeked range was
// being sent counts against that range: no byte is sent twice, none is
// skipped but the dropped ones, and the read index never passes the write
// index.
#pragma once

#include <cstdint>
#include <mutex>

#include "hostio/terminal/ring_buffer.h"

class TransmitRing {
public:
    // What a peek took: the byte count and the drop count at that moment.
    struct Peeked {
        uint32_t count;
        uint32_t dropMark;
    };

    explicit TransmitRing(uint32_t size) : ring_(size) {}

    // Producer: appends `byte`, first dropping the oldest queued byte when
    // the ring is full; answers whether a byte was dropped.
    bool pushDroppingOldest(uint8_t byte);

    // Consumer: copies up to `count` of the oldest bytes.
    Peeked peek(uint8_t* out, uint32_t count);
    // Consumer: `sent` bytes from the start of `peeked` went out; consumes
    // those the producer has not dropped meanwhile.
    void consumeSent(uint32_t sent, const Peeked& peeked);

    uint32_t used() const { return ring_.used(); }
    bool empty() const { return ring_.empty(); }
    bool full() const { return ring_.full(); }
    uint32_t size() const { return ring_.size(); }

private:
    RingBuffer ring_;
    std::mutex readLock_;
    // Bytes dropped so far (wrapping); guarded by readLock_.
    uint32_t dropped_ = 0;
};
