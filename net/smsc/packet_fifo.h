// A FIFO of packet numbers: 64 entries, 6-bit read and write indexes and a
// count. Entries read 0xCC after construction and clear.
#pragma once

#include <array>
#include <cstdint>

class PacketFIFO {
public:
    static constexpr uint32_t kEntries = 64;
    static constexpr uint32_t kClearedEntry = 0xCC;

    PacketFIFO() { clear(); }

    void clear() {
        entries_.fill(kClearedEntry);
        read_ = write_ = count_ = 0;
    }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kEntries; }
    // The caller checks full() first.
    void push(uint32_t packet) {
        entries_[write_] = packet;
        write_ = (write_ + 1) % kEntries;
        ++count_;
    }
    // The caller checks empty() first.
    void pop() {
        read_ = (read_ + 1) % kEntries;
        --count_;
    }
    uint32_t head() const { return entries_[read_]; }
    uint32_t count() const { return count_; }

private:
    std::array<uint32_t, kEntries> entries_;
    uint32_t read_;
    uint32_t write_;
    uint32_t count_;
};
