/*
 * Serves bus accesses from a byte vector. Reads and writes both pass through admit(), which
 * records the access and decides whether it may proceed; a refused one returns ABORT and leaves
 * the bytes unchanged.
 */
#include "memory_slave.h"

#include <cstring>

#include "framework/connect/behaviour_binding.h"

namespace periph_rig {

MemorySlave::MemorySlave(const std::string& name, uint64_t size)
    : bytes(size), slave_(name, nullptr, size, 3) {
    slave_.setAccess(0, size - 1, qfx::ACCESS_READ_WRITE, qfx::DO_DOWNSTREAM_BUS_ACCESS);
    loom::bindBehaviour<&MemorySlave::read>(device_.connector.read, this);
    loom::bindBehaviour<&MemorySlave::write>(device_.connector.write, this);
    // Debug accesses share the normal handlers, so they are recorded and can fail in the same way.
    loom::bindBehaviour<&MemorySlave::read>(device_.connector.debugRead, this);
    loom::bindBehaviour<&MemorySlave::write>(device_.connector.debugWrite, this);
    slave_.devicePort().connectTo(&device_);
}

// Both ends are inclusive, and a first address above the last makes no access fail.
void MemorySlave::failRange(uint64_t first, uint64_t last) {
    failFirst_ = first;
    failLast_ = last;
}

bool MemorySlave::admit(bool write, const qfx::TransactionBase& tx) {
    const qfx::TransactionAttributes* attributes = tx.getAttributes();
    const uint32_t width = tx.getAccessWidth();
    // Recorded before the checks, so refused accesses are counted too.
    accesses.push_back(
        {write, tx.getAddress(), width, tx.getAttributeFlags(),
         attributes != nullptr ? attributes->masterId : qfx::TransactionAttributes::NO_MASTER_ID,
         attributes != nullptr ? static_cast<uint32_t>(attributes->userValue) : 0});
    // The last byte touched: address 0x10 with width 4 ends at 0x13. One byte inside the failing
    // range is enough to refuse the access.
    const uint64_t last = tx.getAddress() + (width == 0 ? 0 : width - 1);
    const bool failing = failFirst_ <= failLast_ && tx.getAddress() <= failLast_ && last >= failFirst_;
    return !failing && last < bytes.size();
}

qfx::Tx_Result MemorySlave::read(qfx::ReadTransaction tx) {
    if (!admit(false, tx)) return qfx::Tx_Result::ABORT;
    std::memcpy(tx.getData(), bytes.data() + tx.getAddress(), tx.getAccessWidth());
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result MemorySlave::write(qfx::WriteTransaction tx) {
    if (!admit(true, tx)) return qfx::Tx_Result::ABORT;
    std::memcpy(bytes.data() + tx.getAddress(), tx.getData(), tx.getAccessWidth());
    return qfx::Tx_Result::OK;
}

}  // namespace periph_rig
