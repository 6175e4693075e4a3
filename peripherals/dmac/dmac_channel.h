// One channel of the small DMA controller and the request lines that drive
// its peripheral sides: the record the channel engine steps, its byte FIFO
// and the decodes of its control and configuration words.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "peripherals/dmac/dmac_registers.h"

namespace qfx {
class TransactionGenerator;
}

namespace loom::periph {

inline constexpr uint32_t kDmacChannelCount = 8;
inline constexpr uint32_t kDmacLineCount = 16;

enum class ChannelState : uint32_t { Idle = 0, Waiting = 1, Active = 2, Done = 3, Error = 4 };

// Request word bits (from a peripheral or software) and response word bits.
enum DmaRequestBits : uint32_t {
    kBurstRequest = 1u << 0,
    kSingleRequest = 1u << 1,
    kLastBurstRequest = 1u << 2,
    kLastSingleRequest = 1u << 3,
    kAllRequests = 0xF,
};
enum DmaResponseBits : uint32_t { kTerminalCount = 1u << 0, kClearResponse = 1u << 1 };

// Bits of the channel configuration and control words, from their fields.
inline constexpr uint32_t kConfigEnable = dmac_fields::kConfigEnable.mask();
inline constexpr uint32_t kConfigErrorMask = dmac_fields::kConfigErrorMask.mask();
inline constexpr uint32_t kConfigTerminalCountMask = dmac_fields::kConfigTerminalCountMask.mask();
inline constexpr uint32_t kConfigFifoNotEmpty = dmac_fields::kConfigFifoNotEmpty.mask();
inline constexpr uint32_t kConfigHalt = dmac_fields::kConfigHalt.mask();
inline constexpr uint32_t kControlTerminalCountEnable = dmac_fields::kControlTerminalCount.mask();
inline constexpr uint32_t kControlTransferSizeMask = dmac_fields::kControlTransferSize.mask();

// The channel's byte storage: its content is the contiguous bytes from start
// to end. Reads append at the end and writes consume from the start without
// wrapping; the content moves back to the start only when compacted.
// The host is little-endian: a value's low bytes are its first bytes.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian host");

class ChannelFifo {
public:
    static constexpr uint32_t kStorageBytes = 1028;

    uint32_t size() const { return end_ - start_; }
    bool empty() const { return end_ == start_; }
    void clear() { start_ = end_ = 0; }
    // One block move of the content to the start of the storage.
    void compact() {
        if (start_ == end_) {
            start_ = end_ = 0;
            return;
        }
        if (start_ == 0) return;
        std::memmove(data_.data(), data_.data() + start_, size());
        end_ -= start_;
        start_ = 0;
    }
    // The `count` (1, 2 or 4) low bytes of `value`, least significant first.
    void append(uint32_t value, uint32_t count) {
        // A word, the common item, as a fixed-size copy.
        if (count == 4)
            std::memcpy(data_.data() + end_, &value, 4);
        else
            std::memcpy(data_.data() + end_, &value, count);
        end_ += count;
    }
    // The first `count` bytes read as a little-endian value.
    uint32_t front(uint32_t count) const {
        uint32_t value = 0;
        if (count == 4)
            std::memcpy(&value, data_.data() + start_, 4);
        else
            std::memcpy(&value, data_.data() + start_, count);
        return value;
    }
    void consume(uint32_t count) { start_ += count; }

private:
    std::array<uint8_t, kStorageBytes> data_{};
    uint32_t start_ = 0;
    uint32_t end_ = 0;
};

struct DmacChannel {
    ChannelState state = ChannelState::Idle;
    uint32_t number = 0;
    uint32_t src_addr = 0;
    uint32_t dst_addr = 0;
    uint32_t config = 0;
    uint32_t control = 0;
    uint32_t lli = 0;
    int32_t src_line = -1;
    int32_t dst_line = -1;
    uint32_t src_count = 0;
    uint32_t dst_count = 0;
    uint32_t src_burst_left = 0;
    uint32_t dst_burst_left = 0;
    uint32_t src_burst = 0;
    uint32_t dst_burst = 0;
    uint32_t src_incr = 0;
    uint32_t dst_incr = 0;
    uint32_t src_width_log2 = 0;
    uint32_t dst_width_log2 = 0;
    uint32_t src_master = 0;
    uint32_t dst_master = 0;
    bool src_big_endian = false;
    bool dst_big_endian = false;
    qfx::TransactionGenerator* src_gen = nullptr;  // not owned
    qfx::TransactionGenerator* dst_gen = nullptr;  // not owned
    uint32_t src_req = 0;
    uint32_t dst_req = 0;
    uint32_t flow = 0;
    ChannelFifo fifo;
    uint32_t fifo_size = 0;
    bool preempted = false;
    uint32_t src_resp = 0;
    uint32_t dst_resp = 0;
    bool last_pending = false;
    bool halt = false;
    bool generate_clear = false;
};

struct DmaRequestLine {
    uint32_t number = 0;
    int32_t linked_channel = -1;
    uint32_t hardware = 0;  // as last received on the line's "request"
    uint32_t software = 0;  // kAllRequests bits set by the soft request registers

    uint32_t requestWord() const { return hardware | software; }
};

}  // namespace loom::periph
