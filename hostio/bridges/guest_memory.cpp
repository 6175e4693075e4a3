/*
 * Splits guest memory requests into bus accesses of 1, 2 or 4 bytes, which all go through
 * access(). A field is one access unless it would cross a page; then it takes the block path,
 * where walkBlock() chooses the pieces. The first refusal stays in fault_ until takeFault()
 * collects it.
 */
#include "hostio/bridges/guest_memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace KPX {

namespace {

constexpr uint32_t kPageBytes = 4096;

// Four bytes at 0x1FFE cross, as 4094 + 4 exceeds 4096; at 0x1FFC they end exactly on the boundary
// and do not.
bool crossesPage(uint32_t address, uint32_t bytes) {
    return address % kPageBytes + bytes > kPageBytes;
}

// Any size other than 1 or 2 gets the code for 4, so callers must pass only 1, 2 or 4.
int32_t sizeCode(uint32_t bytes) {
    return bytes == 1 ? 0 : bytes == 2 ? 1 : 2;
}

}  // namespace

bool GuestMemory::access(bool write, uint32_t address, uint8_t* data, uint32_t bytes) {
    uint8_t status = qfx::Tx_Result::Undefined;
    const bool taken = write ? generator_.write(address, sizeCode(bytes), data, false, &status)
                             : generator_.read(address, sizeCode(bytes), data, false, &status);
    // With a fault already held, a further refusal still returns false but does not replace it.
    if (taken || !fault_.isOK()) return taken;
    // A refusal without a response of its own counts as an abort.
    const bool answered = status != qfx::Tx_Result::Undefined && status != qfx::Tx_Result::OK;
    fault_ = answered ? qfx::Tx_Result(uint32_t{status}) : qfx::Tx_Result(qfx::Tx_Result::ABORT);
    return false;
}

template <class Value>
bool GuestMemory::readField(uint32_t address, Value& value) {
    uint8_t bytes[sizeof(Value)];
    const bool taken = crossesPage(address, sizeof(Value)) ? readBlock(address, bytes, sizeof(Value))
                                                           : access(false, address, bytes, sizeof(Value));
    // Reading into a local buffer first keeps a block read that fails halfway from changing
    // `value`.
    if (taken) std::memcpy(&value, bytes, sizeof(Value));
    return taken;
}

template <class Value>
bool GuestMemory::writeField(uint32_t address, Value value) {
    uint8_t bytes[sizeof(Value)];
    std::memcpy(bytes, &value, sizeof(Value));
    return crossesPage(address, sizeof(Value)) ? writeBlock(address, bytes, sizeof(Value))
                                               : access(true, address, bytes, sizeof(Value));
}

bool GuestMemory::read32(uint32_t address, uint32_t& value) {
    return readField(address, value);
}

bool GuestMemory::read16(uint32_t address, uint16_t& value) {
    return readField(address, value);
}

bool GuestMemory::write32(uint32_t address, uint32_t value) {
    return writeField(address, value);
}

bool GuestMemory::write16(uint32_t address, uint16_t value) {
    return writeField(address, value);
}

// Calls `step(offset, bytes)` for each access of the block in order; the
// words are aligned, so no access crosses a page.
template <class Step>
bool GuestMemory::walkBlock(uint32_t address, uint32_t length, Step step) {
    // Address 0x1003 with length 10 gives one byte, words at offsets 1 and 5, then one byte at
    // offset 9. An aligned address gives a lead of four single bytes, not zero.
    const uint32_t lead = std::min(length, 4 - address % 4);
    uint32_t offset = 0;
    for (; offset < lead; ++offset)
        if (!step(offset, 1)) return false;
    for (; length - offset >= 4; offset += 4)
        if (!step(offset, 4)) return false;
    for (; offset < length; ++offset)
        if (!step(offset, 1)) return false;
    return true;
}

bool GuestMemory::readBlock(uint32_t address, uint8_t* data, uint32_t length) {
    // Bytes go straight into `data`, so those read before a refusal stay there.
    return walkBlock(address, length, [&](uint32_t offset, uint32_t bytes) {
        return access(false, address + offset, data + offset, bytes);
    });
}

bool GuestMemory::writeBlock(uint32_t address, const uint8_t* data, uint32_t length) {
    return walkBlock(address, length, [&](uint32_t offset, uint32_t bytes) {
        // The generator takes a non-const buffer, hence the copy; four bytes suffice because
        // walkBlock() steps by 1 or 4.
        uint8_t copy[4];
        std::memcpy(copy, data + offset, bytes);
        return access(true, address + offset, copy, bytes);
    });
}

qfx::Tx_Result GuestMemory::takeFault() {
    return std::exchange(fault_, qfx::Tx_Result(qfx::Tx_Result::OK));
}

}  // namespace KPX
