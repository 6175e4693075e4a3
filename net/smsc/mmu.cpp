/*
 * Keeps the packet memory as pages on a free list and moves frames between it and the packet
 * interface. take pops packet numbers and pages, release pushes them back, and pageTable_ records
 * the pages of each packet, slot 0 telling whether it is allocated. To send, the guest allocates,
 * writes through the data port and enqueues; transmit then releases the packet or completes it. To
 * receive, canReceive must admit a frame before receive stores it, and the packet waits in the
 * receive FIFO for a remove command. Registers and interrupt bits are kept in the core.
 */
#include "net/smsc/mmu.h"

#include <algorithm>

#include "net/pktif/hsif.h"
#include "net/smsc/frame_dump.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_core.h"

using namespace smsc_reg;

namespace {

constexpr uint8_t kFill = 0xCC;
constexpr uint8_t kStagingFill = 0xAA;
constexpr uint32_t kHeaderBytes = 4;
constexpr uint16_t kReceiveArea = 0x8000;
constexpr uint16_t kByteCountMask = 0x07ff;
// Control byte bit 5: the frame has an odd length.
constexpr uint8_t kControlOdd = 0x20;
constexpr uint8_t kReceivedControlOdd = 0x60;
constexpr uint8_t kReceivedControlEven = 0x40;
// Status bit 12 (bit 4 of the high byte): odd length.
constexpr uint8_t kStatusOddHigh = 0x10;
// CONTROL high bit 3: release a packet once it is sent.
constexpr uint8_t kAutoRelease = 0x08;

// 3000 bytes become 4096; a multiple of 2048, 0 included, stays as it is.
uint32_t roundUpToUnit(uint32_t bytes) {
    return (bytes + MMU::kUnitBytes - 1) / MMU::kUnitBytes * MMU::kUnitBytes;
}

uint32_t pagesFor(uint32_t bytes) {
    return (bytes + MMU::kPageBytes - 1) / MMU::kPageBytes;
}

}  // namespace

// Members are initialised in the order of their declaration, so size_ and pages_ must stay
// declared ahead of the vectors sized from them.
MMU::MMU(SMSC& owner, SMSCcore& core, uint32_t cacheSize)
    : owner_(owner),
      core_(core),
      size_(roundUpToUnit(cacheSize)),
      pages_(size_ / kPageBytes),
      pageLinks_(pages_, kNone),
      memory_(size_),
      staging_(kPackets * kPacketBytes) {
    packetLinks_.fill(kNone);
    for (auto& slots : pageTable_) slots.fill(kNone);
    chooseFrameDumpStream();
}

// Rebuilds both free lists in ascending order instead of releasing packet by packet. The page
// table and the FIFOs have to be cleared along with them, or an old entry would name a page or
// packet that is free again.
void MMU::reset() {
    std::fill(memory_.begin(), memory_.end(), kFill);
    for (uint32_t page = 0; page < pages_; ++page) pageLinks_[page] = page + 1 < pages_ ? page + 1 : kNone;
    pageHead_ = pages_ > 0 ? 0 : kNone;
    freePages_ = pages_;
    for (uint32_t packet = 0; packet < kPackets; ++packet)
        packetLinks_[packet] = packet + 1 < kPackets ? packet + 1 : kNone;
    packetHead_ = 0;
    for (auto& slots : pageTable_) slots.fill(kNone);
    pending_.clear();
    completion_.clear();
    receive_.clear();
    busy_ = 0;
    core_.clearInterruptBits(smsc_int::RCV | smsc_int::TX | smsc_int::TX_EMPTY | smsc_int::ALLOC |
                             smsc_int::RX_OVRN);
}

void MMU::startCommand() {
    // The command is the top three bits of the register: 0x20 is ALLOCATE, 0xC0 ENQUEUE.
    switch (core_.stored(MMU_COMMAND) >> 5 & 7) {
        case ALLOCATE:
            allocate();
            break;
        case RESET:
            reset();
            break;
        case REMOVE_RX:
            removeReceived(false);
            break;
        case REMOVE_RELEASE_RX:
            removeReceived(true);
            break;
        case RELEASE:
            // Releasing a free number would link it into the free list a second time.
            if (isAllocated(packetNumber())) release(packetNumber());
            break;
        case ENQUEUE:
            enqueue(packetNumber());
            break;
        case RESET_TX_FIFOS:
            completion_.clear();
            pending_.clear();
            refreshStatus();
            break;
        default:
            break;
    }
}

// Tests neither list, so the caller must have made sure of a free packet number and of `pages`
// free pages, 8 at most. Slots past `pages` are already kNone, as reset and release leave them.
uint32_t MMU::take(uint32_t pages) {
    const uint32_t packet = packetHead_;
    packetHead_ = packetLinks_[packet];
    packetLinks_[packet] = kNone;
    for (uint32_t slot = 0; slot < pages; ++slot) {
        pageTable_[packet][slot] = pageHead_;
        pageHead_ = pageLinks_[pageHead_];
    }
    freePages_ -= pages;
    return packet;
}

void MMU::release(uint32_t packet) {
    for (uint32_t& page : pageTable_[packet]) {
        // take fills slots from 0 without gaps, so the first empty one ends the packet.
        if (page == kNone) break;
        pageLinks_[page] = pageHead_;
        pageHead_ = page;
        ++freePages_;
        page = kNone;
    }
    packetLinks_[packet] = packetHead_;
    packetHead_ = packet;
}

void MMU::allocate() {
    core_.clearInterruptBits(smsc_int::ALLOC);
    // An allocation gets all 8 pages, whatever the guest means to store. An exhausted packet list
    // has kNone as its head, which is not below kPackets, so the one comparison covers it.
    if (freePages_ >= kSlotsPerPacket && packetHead_ < kPackets) {
        core_.store(ALLOCATED, static_cast<uint8_t>(take(kSlotsPerPacket)));
    } else {
        core_.store(ALLOCATED, kNoPacket);
    }
    // Raised on failure too; kNoPacket in ALLOCATED tells the guest which it was.
    core_.setInterruptBits(smsc_int::ALLOC);
}

void MMU::removeReceived(bool releaseIt) {
    if (receive_.empty()) return;
    const uint32_t packet = receive_.head();
    receive_.pop();
    if (releaseIt && isAllocated(packet)) release(packet);
    owner_.drainReceived();
}

void MMU::enqueue(uint32_t packet) {
    // Bit 0 of TCR_LO decides between sending at once and waiting for transmitPending.
    if ((core_.stored(TCR_LO) & 1) != 0) {
        transmit(packet);
    } else if (pending_.full()) {
        owner_.diagnostic("MMU: FIFO for pending Tx is full");
    } else {
        pending_.push(packet);
    }
}

void MMU::transmitPending() {
    while (!pending_.empty()) {
        const uint32_t packet = pending_.head();
        pending_.pop();
        transmit(packet);
    }
}

// Gathers the packet's pages, which may lie anywhere in memory, into its own part of staging_, so
// that Send gets one contiguous frame. A packet that cannot be sent still goes through complete,
// so the TX interrupt is raised for it as well.
void MMU::transmit(uint32_t packet) {
    if (!isAllocated(packet)) {
        owner_.diagnostic("MMU: Invalid Tx Packet #x%X", packet);
        complete(packet);
        return;
    }
    uint8_t* staging = &staging_[packet * kPacketBytes];
    // The mask limits the count to 2047, so the copy below covers at most 8 pages and stays within
    // this packet's staging area.
    const uint32_t count = (*packetByte(packet, 2) | *packetByte(packet, 3) << 8) & kByteCountMask;
    // The pages copied below cover the rest of the 0xAA filling.
    std::fill(staging + pagesFor(count) * kPageBytes, staging + kPacketBytes, kStagingFill);
    for (uint32_t slot = 0; slot < pagesFor(count); ++slot) {
        const uint32_t page = pageTable_[packet][slot];
        if (page == kNone) {
            owner_.diagnostic("MMU: Invalid Tx Packet #x%X len x%X", packet, count);
            complete(packet);
            return;
        }
        std::copy_n(&memory_[page * kPageBytes], kPageBytes, staging + slot * kPageBytes);
    }
    // A count of 0 has no control byte to look at.
    const int32_t length =
        count == 0 ? -1 : static_cast<int32_t>(count) - 6 + ((staging[count - 1] & kControlOdd) != 0 ? 1 : 0);
    // The count covers 4 header bytes, the frame and 2 closing bytes, the first of which is data
    // when the odd bit is set: 66 means 60 bytes, or 61 with the bit. Counts below 5 are always
    // refused, 5 only without the bit.
    if (length < 0) {
        owner_.diagnostic("MMU: Invalid Tx Packet #x%X len x%X", packet, count);
        complete(packet);
        return;
    }
    const uint8_t* frame = staging + kHeaderBytes;
    const bool taken = owner_.holder().Send(frame, static_cast<uint32_t>(length));
    dumpFrame("Send Packet", frame, static_cast<uint32_t>(length));
    // A frame the holder did not take goes to the completion FIFO even with auto-release on.
    if (taken && (core_.stored(CONTROL_HI) & kAutoRelease) != 0) {
        release(packet);
        return;
    }
    complete(packet);
}

void MMU::complete(uint32_t packet) {
    if (completion_.full()) {
        owner_.diagnostic("MMU: TxFIFO is full");
    } else {
        completion_.push(packet);
    }
    core_.setInterruptBits(smsc_int::TX);
    core_.clearInterruptBits(smsc_int::TX_EMPTY);
}

// Drops the oldest completion only, and leaves the TX bit itself as it is.
void MMU::acknowledgeTransmit() {
    if (completion_.empty()) return;
    completion_.pop();
    if (completion_.empty()) core_.setInterruptBits(smsc_int::TX_EMPTY);
}

// Derives RCV and TX_EMPTY afresh from the FIFOs. TX is only ever cleared here, when no completion
// is left; otherwise it keeps its value.
void MMU::refreshStatus() {
    uint8_t status = core_.stored(INTERRUPT);
    status = receive_.empty() ? status & ~smsc_int::RCV : status | smsc_int::RCV;
    status =
        completion_.empty() ? (status | smsc_int::TX_EMPTY) & ~smsc_int::TX : status & ~smsc_int::TX_EMPTY;
    core_.store(INTERRUPT, status);
}

// The counted bits wrap without carrying into the kept ones: 0x47ff becomes 0x4000.
uint16_t MMU::advanced(uint16_t value) {
    if ((value & kAutoIncrement) == 0) return value;
    return static_cast<uint16_t>((value & kPointerKept) | ((value + 1) & kPointerCounted));
}

void MMU::dataWrite(const uint8_t* bytes, uint32_t count) {
    // The loop below takes what is left, such as two bytes at pointer 0x40ff, which fall on two
    // pages. Without auto-increment each byte lands on the same offset and the last one stays. A
    // byte that cannot be stored does not move the pointer.
    if (dataWriteInPage(bytes, count)) return;
    const uint32_t packet = packetNumber();
    uint16_t at = pointer();
    for (uint32_t i = 0; i < count; ++i) {
        if (!isAllocated(packet)) {
            owner_.diagnostic("MMU: DataWrite on unalloc packet x%X", packet);
            continue;
        }
        uint8_t* byte = packetByte(packet, at & kPointerCounted);
        if (byte == nullptr) {
            owner_.diagnostic("MMU: DataWrite beyond end of packet x%X (pointer x%X)", packet, at);
            continue;
        }
        *byte = bytes[i];
        at = advanced(at);
    }
    core_.store16(POINTER_LO, at);
}

uint8_t MMU::dataRead() {
    const uint16_t at = pointer();
    uint32_t packet = packetNumber();
    // This pointer bit selects the oldest received packet in place of the one PNR names. A read
    // that fails gives 0 and leaves the pointer where it was.
    if ((at & kReceiveArea) != 0) {
        if (receive_.empty()) return lastDataByte_ = 0;
        packet = receive_.head();
    }
    if (!isAllocated(packet)) {
        owner_.diagnostic("MMU: DataRead on unalloc packet x%X", packet);
        return lastDataByte_ = 0;
    }
    const uint8_t* byte = packetByte(packet, at & kPointerCounted);
    if (byte == nullptr) {
        owner_.diagnostic("MMU: DataRead beyond end of packet x%X (point x%X)", packet, at);
        return lastDataByte_ = 0;
    }
    core_.store16(POINTER_LO, advanced(at));
    return lastDataByte_ = *byte;
}

bool MMU::canReceive(uint32_t length) const {
    // Being first, this test also keeps length + 261 from wrapping.
    if (length > kMaxFrameBytes) return false;
    // Adding 6 + 255 rounds the frame with its extra bytes up to whole pages: 250 bytes need 1
    // page, so 9 must be free, and 252 need 2.
    return freePages_ >= ((length + 261) >> 8) + kSlotsPerPacket && packetHead_ < kPackets;
}

void MMU::receive(uint32_t length, uint16_t status, const uint8_t* bytes) {
    const bool odd = (length & 1) != 0;
    // Always even: frames of 60 and of 61 bytes both give 66.
    const uint32_t count = (length + 6) & ~1u;
    const uint32_t packet = take(pagesFor(count));
    const auto put = [&](uint32_t offset, uint8_t value) { *packetByte(packet, offset) = value; };
    put(0, static_cast<uint8_t>(status));
    put(1, static_cast<uint8_t>((status >> 8) | (odd ? kStatusOddHigh : 0)));
    put(2, static_cast<uint8_t>(count));
    put(3, static_cast<uint8_t>(count >> 8));
    for (uint32_t copied = 0; copied < length;) {
        const uint32_t offset = kHeaderBytes + copied;
        // A packet's pages need not be adjacent, so each copy stops at a page end: at most 252
        // bytes after the header, then up to 256 at a time.
        const uint32_t chunk = std::min(length - copied, kPageBytes - offset % kPageBytes);
        std::copy_n(bytes + copied, chunk, packetByte(packet, offset));
        copied += chunk;
    }
    // The control byte has to be the last one counted. With 61 bytes it follows the data at offset
    // 65; with 60 a zero pad at 64 comes first.
    if (odd) {
        put(kHeaderBytes + length, kReceivedControlOdd);
    } else {
        put(kHeaderBytes + length, 0);
        put(kHeaderBytes + length + 1, kReceivedControlEven);
    }
    dumpFrame("Recv Packet", bytes, length);
    if (receive_.full()) {
        owner_.diagnostic("MMU: RxFIFO full. Packet lost");
    } else {
        receive_.push(packet);
    }
    core_.setInterruptBits(smsc_int::RCV);
}
