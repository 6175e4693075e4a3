// The packet memory of the Ethernet controller: 256-byte pages, 64 packet
// numbers of up to 8 pages each, the free lists (last released, first
// reused), the pending, completion and receive FIFOs, the data port, the
// MMU commands, and the transmit and receive paths.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/smsc/packet_fifo.h"
#include "net/smsc/smsc_core.h"

class SMSC;
class SMSCcore;

class MMU {
public:
    static constexpr uint32_t kPageBytes = 256;
    static constexpr uint32_t kPackets = 64;
    static constexpr uint32_t kSlotsPerPacket = 8;
    static constexpr uint32_t kPacketBytes = kPageBytes * kSlotsPerPacket;
    // Memory comes in units of this many bytes.
    static constexpr uint32_t kUnitBytes = 2048;
    // The longest frame a packet holds: its header, frame, pad and control
    // byte fill at most the 8 pages.
    static constexpr uint32_t kMaxFrameBytes = kPacketBytes - 6;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    // FIFO_PORTS and ALLOCATED without a packet.
    static constexpr uint8_t kNoPacket = 0x80;
    // POINTER: auto-increment, the bits an increment keeps, the counted bits.
    static constexpr uint16_t kAutoIncrement = 0x4000;
    static constexpr uint16_t kPointerKept = 0xf800;
    static constexpr uint16_t kPointerCounted = 0x07ff;

    // The memory holds `cacheSize` rounded up to a multiple of 2048 bytes;
    // nothing can be allocated or received before the first reset.
    MMU(SMSC& owner, SMSCcore& core, uint32_t cacheSize);
    MMU(const MMU&) = delete;
    MMU& operator=(const MMU&) = delete;

    void reset();
    // Runs the command of register 32.
    void startCommand();
    // `count` consecutive DATA bytes, each at the pointer, which advances
    // after each byte when it auto-increments.
    void dataWrite(const uint8_t* bytes, uint32_t count);
    // The common case of dataWrite, inline for the bus path: with
    // auto-increment, all `count` bytes within one page of an allocated
    // packet. False, with nothing changed, in every other case.
    bool dataWriteInPage(const uint8_t* bytes, uint32_t count) {
        const uint16_t at = pointer();
        const uint32_t first = at & kPointerCounted;
        if ((at & kAutoIncrement) == 0 || first % kPageBytes + count > kPageBytes) return false;
        uint8_t* target = packetByte(packetNumber(), first);
        if (target == nullptr) return false;
        std::memcpy(target, bytes, count);
        core_.store16(smsc_reg::POINTER_LO, static_cast<uint16_t>((at & kPointerKept) | (first + count)));
        return true;
    }
    uint8_t dataRead();
    // Transmits every packet of the pending FIFO in order.
    void transmitPending();
    void acknowledgeTransmit();
    void refreshStatus();

    // Register values.
    uint8_t sizeUnits() const { return static_cast<uint8_t>(size_ >> 11); }
    uint8_t freeUnits() const { return static_cast<uint8_t>(freePages_ >> 3); }
    uint8_t completionHead() const { return headOf(completion_); }
    uint8_t receiveHead() const { return headOf(receive_); }
    bool busy() const { return busy_ != 0; }

    // Whether a frame of `length` bytes fits, leaving room for one guest
    // allocation; never for frames longer than kMaxFrameBytes.
    bool canReceive(uint32_t length) const;
    // Stores a frame that canReceive admitted, with its header, pad and
    // control byte, and queues it on the receive FIFO.
    void receive(uint32_t length, uint16_t status, const uint8_t* bytes);

    uint32_t size() const { return size_; }
    uint32_t freePages() const { return freePages_; }
    uint8_t lastDataByte() const { return lastDataByte_; }
    bool isAllocated(uint32_t packet) const { return pageTable_[packet][0] != kNone; }
    // The packet's byte at `offset` (below kPacketBytes), null past its pages.
    uint8_t* packetByte(uint32_t packet, uint32_t offset) {
        const uint32_t page = pageTable_[packet][offset / kPageBytes % kSlotsPerPacket];
        return page == kNone ? nullptr : &memory_[page * kPageBytes + offset % kPageBytes];
    }
    const PacketFIFO& pendingFifo() const { return pending_; }
    const PacketFIFO& completionFifo() const { return completion_; }
    const PacketFIFO& receiveFifo() const { return receive_; }

private:
    enum Command : uint32_t {
        NOOP = 0,
        ALLOCATE = 1,
        RESET = 2,
        REMOVE_RX = 3,
        REMOVE_RELEASE_RX = 4,
        RELEASE = 5,
        ENQUEUE = 6,
        RESET_TX_FIFOS = 7,
    };

    static uint8_t headOf(const PacketFIFO& fifo) {
        return fifo.empty() ? kNoPacket : static_cast<uint8_t>(fifo.head());
    }
    // Takes the head packet number and `pages` pages from the free lists.
    uint32_t take(uint32_t pages);
    void release(uint32_t packet);
    void allocate();
    void removeReceived(bool releaseIt);
    void enqueue(uint32_t packet);
    void transmit(uint32_t packet);
    // Puts the packet into the completion FIFO and raises the TX interrupt.
    void complete(uint32_t packet);
    // The packet that PNR selects and the data port's pointer.
    uint32_t packetNumber() const { return core_.stored(smsc_reg::PNR) & 0x3f; }
    uint16_t pointer() const { return core_.stored16(smsc_reg::POINTER_LO); }
    // The pointer after one data byte.
    static uint16_t advanced(uint16_t pointer);

    SMSC& owner_;
    SMSCcore& core_;
    const uint32_t size_;
    const uint32_t pages_;
    std::vector<uint32_t> pageLinks_;
    std::vector<uint8_t> memory_;
    std::array<uint32_t, kPackets> packetLinks_;
    std::array<std::array<uint32_t, kSlotsPerPacket>, kPackets> pageTable_;
    PacketFIFO pending_;
    PacketFIFO completion_;
    PacketFIFO receive_;
    uint32_t busy_ = 0;
    uint32_t freePages_ = 0;
    uint32_t pageHead_ = kNone;
    uint32_t packetHead_ = kNone;
    uint8_t lastDataByte_ = 0;
    std::vector<uint8_t> staging_;
};
