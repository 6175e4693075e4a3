// Cuts the byte stream of a debug-server connection into Opal messages: 64-bit
// little-endian words, each message its header word first (top byte 0xE0,
// 0xE1 or 0xE2, version 0x20, its length in words in the low 48 bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "opal/core/opal_block_allocator.h"

namespace rvx {

class OpalMessageFramer {
public:
    // The longest message taken: 8 Mi words (64 MiB).
    static constexpr uint64_t kMaxMessageWords = uint64_t{8} << 20;
    // The shortest request or notification (header, id, target, method) and
    // response (header, id, requester, code, result).
    static constexpr uint64_t kMinCallWords = 4;
    static constexpr uint64_t kMinResponseWords = 5;

    // Takes the next bytes of the stream and hands each complete message to
    // deliver. Returns an empty text, or why the stream is refused (a header
    // that is no message header or a length out of bounds); after a refusal
    // the framer takes nothing more. The memory of a message grows with the
    // words received, not with the length its header claims.
    std::string feed(const uint8_t* bytes, size_t size, const std::function<void(const uint64_t*)>& deliver);

    // Bytes of the message being received.
    size_t pendingBytes() const { return filled_; }
    // Bytes its buffer takes.
    size_t allocatedBytes() const { return words_.capacity() * sizeof(uint64_t); }

private:
    // Checks the header once its word is complete; the refusal, or empty.
    std::string acceptHeader();
    // The capacity to grow to for wordsNeeded words of the message.
    size_t grownCapacity(size_t wordsNeeded) const;

    opal::r0main::OpalWords words_;  // block storage: a large message's is let go with it
    size_t filled_ = 0;              // bytes of the current message received
    uint64_t length_ = 0;            // its length in words, 0 until its header is in
    bool refused_ = false;
};

}  // namespace rvx
