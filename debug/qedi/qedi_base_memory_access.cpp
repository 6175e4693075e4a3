// Debugger reads and writes of memory: the checks, the walk over the
// accesses of one request through the block's accessors, and the hand-over
// to the simulation as a runnable.
#include <cstring>
#include <optional>
#include <vector>

#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_memory_runnables.h"

namespace loom {

namespace {

// The refresh reason that tells debuggers memory has changed.
constexpr uint32_t kMemoryRefreshReason = 1;

enum class MemDirection { Read, Write };

// Where the accesses of one request go, once the checks have passed.
struct MemAccessPlan {
    // These point into the interface's own space and block vectors, so a plan serves one request
    // and must not be kept while spaces or blocks are added.
    const QEDIMemorySpaceEntry* space = nullptr;
    const QEDIMemoryBlockEntry* block = nullptr;
    uint32_t blockIndex = 0;
    QEDIMemoryAccessDescriptor descriptor;  // units per access, bytes per unit, block tag
    // Counted in addressable units from the block's start: address 0x1010 in a block at 0x1000
    // gives 0x10.
    uint64_t firstOffset = 0;
};

bool memModeAllows(uint32_t accessMode, MemDirection direction) {
    // The mode is compared as a whole value, not as bits, so a block whose mode is none of the
    // three constants refuses both directions.
    const uint32_t oneWay =
        direction == MemDirection::Read ? quorix::QEDI_MEM_READ_ONLY : quorix::QEDI_MEM_WRITE_ONLY;
    return accessMode == oneWay || accessMode == quorix::QEDI_MEM_READ_WRITE;
}

// The listed sizes count addressable units, not bytes: an 8-byte access to a space with 4-byte
// units is looked up as 2. A single unit is allowed even if the block lists no sizes.
// planMemAccess never passes 0, so a zero entry in the list matches nothing.
bool memAccessSizeListed(const QEDIMemoryBlockEntry& block, uint32_t unitsPerAccess) {
    if (unitsPerAccess == 1) return true;
    for (uint32_t size : block.accessSizes) {
        if (size == unitsPerAccess) return true;
    }
    return false;
}

// Units that a multi-unit accessor's 64-bit values can carry.
bool memUnitFitsValue(uint32_t bytesPerUnit) {
    // packMemUnits and unpackMemUnits handle any width but 1, 2 and 4 as 8 bytes, so this must be
    // asked before either is used.
    return bytesPerUnit == 1 || bytesPerUnit == 2 || bytesPerUnit == 4 || bytesPerUnit == 8;
}

// The first checks of a read or write, clearing the count of units done once
// the pointers pass; a status ends the request with it.
std::optional<quorix::QEDIReturn_t> memArgumentsRefused(const quorix::QEDIAddress_t* address,
                                                        const void* data, uint32_t* unitsDone,
                                                        uint32_t doSideEffects, uint32_t unitCount,
                                                        uint32_t unitSize) {
    if (address == nullptr || data == nullptr || unitsDone == nullptr || doSideEffects > 1)
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    *unitsDone = 0;
    // A request for nothing succeeds before the unit size or the address has been looked at.
    if (unitCount == 0) return quorix::QEDI_RET_OK;
    if (unitSize == 0) return quorix::QEDI_RET_INVALID_ARGUMENT;
    return std::nullopt;
}

// Checks an access of `unitSize` bytes at `address` of `space` against the
// unit width, the block, its access sizes and its access mode, and plans it.
std::optional<quorix::QEDIReturn_t> planMemAccess(const QEDIMemorySpaceEntry& space,
                                                  std::optional<uint32_t> blockIndex, uint64_t address,
                                                  uint32_t unitSize, MemDirection direction,
                                                  MemAccessPlan& plan) {
    const uint32_t bytesPerUnit = space.bytesPerUnit();
    // The zero test must come first because it guards the remainder. With 4-byte units, a unitSize
    // of 2 or 6 is refused, while 8 passes and makes two units per access.
    if (bytesPerUnit == 0 || unitSize < bytesPerUnit || unitSize % bytesPerUnit != 0)
        return quorix::QEDI_RET_BAD_VALUE;
    if (!blockIndex) return quorix::QEDI_RET_BAD_VALUE;
    const QEDIMemoryBlockEntry& block = space.blocks[*blockIndex];
    const uint32_t unitsPerAccess = unitSize / bytesPerUnit;
    if (!memAccessSizeListed(block, unitsPerAccess)) return quorix::QEDI_RET_BAD_VALUE;
    // The mode is tested last, so a denied access tells the debugger that the address and the size
    // were acceptable.
    if (!memModeAllows(block.accessMode, direction)) return quorix::QEDI_RET_ACCESS_DENIED;
    // The subtraction cannot go below zero, since findMemoryBlock chose this block for the same
    // address.
    plan = {
        &space, &block, *blockIndex, {unitsPerAccess, bytesPerUnit, block.blockTag}, address - block.start};
    return std::nullopt;
}

// Calls `access(offset)` for each access of a request, from the plan's first
// offset on, until `unitCount` accesses are done or the next one would start
// beyond the block; counts each successful one in `unitsDone`. A non-OK
// status of `access` ends the walk and is answered.
template <typename Access>
quorix::QEDIReturn_t walkMemAccesses(const MemAccessPlan& plan, uint32_t unitCount, uint32_t* unitsDone,
                                     Access&& access) {
    // Offsets advance in addressable units while the data buffer advances in bytes, which is why
    // the access functions move their own byte pointer.
    const uint64_t step = plan.descriptor.unitsPerAccess;
    for (uint64_t offset = plan.firstOffset;; offset += step) {
        // The access comes before any test of the count, so `unitCount` must be at least 1;
        // memArgumentsRefused has already ended requests for 0.
        const quorix::QEDIReturn_t status = access(offset);
        if (status != quorix::QEDI_RET_OK) return status;
        // Reaching the block's end is still OK, and only `unitsDone` shows the shortfall. In a
        // block of 0x10 units with steps of 4, a request for 4 accesses from offset 8 does those
        // at 8 and 12, then stops because 16 - 12 is not more than 4, leaving the count at 2. The
        // offset stays below the block size, so the subtraction cannot wrap.
        if (++*unitsDone == unitCount || plan.block->size - offset <= step) return quorix::QEDI_RET_OK;
    }
}

// The values of one multi-unit access: a local word for one unit, else one
// array that serves every access of the request.
class MemAccessValues {
public:
    // For a single unit the array stays empty, which is what data() tests, and no heap memory is
    // taken.
    explicit MemAccessValues(uint32_t units) : array_(units > 1 ? units : 0) {}
    MemAccessValues(const MemAccessValues&) = delete;
    MemAccessValues& operator=(const MemAccessValues&) = delete;

    uint64_t* data() { return array_.empty() ? &word_ : array_.data(); }

private:
    uint64_t word_ = 0;
    std::vector<uint64_t> array_;
};

// Narrows each value to the unit's type, keeping its low bits: 0x1234 stored as one byte becomes
// 0x34. The copy goes through memcpy because the debugger's buffer need not be aligned for Unit,
// and it leaves the bytes in the host's order.
template <typename Unit>
void packMemUnitsAs(const uint64_t* values, uint32_t count, uint8_t* bytes) {
    for (uint32_t i = 0; i < count; ++i) {
        const Unit unit = static_cast<Unit>(values[i]);
        std::memcpy(bytes + i * sizeof(Unit), &unit, sizeof(Unit));
    }
}

// The reverse of packMemUnitsAs. The unit types used are unsigned, so the upper bits become zero:
// the byte 0xFF widens to 255, not to -1.
template <typename Unit>
void unpackMemUnitsAs(const uint8_t* bytes, uint32_t count, uint64_t* values) {
    for (uint32_t i = 0; i < count; ++i) {
        Unit unit;
        std::memcpy(&unit, bytes + i * sizeof(Unit), sizeof(Unit));
        values[i] = unit;
    }
}

// Stores `count` values into `bytes` as items of `width` bytes (1, 2, 4 or 8).
void packMemUnits(const uint64_t* values, uint32_t count, uint32_t width, uint8_t* bytes) {
    switch (width) {
        case 1:
            return packMemUnitsAs<uint8_t>(values, count, bytes);
        case 2:
            return packMemUnitsAs<uint16_t>(values, count, bytes);
        case 4:
            return packMemUnitsAs<uint32_t>(values, count, bytes);
        default:
            return packMemUnitsAs<uint64_t>(values, count, bytes);
    }
}

// Widens `count` items of `width` bytes (1, 2, 4 or 8) from `bytes` into values.
void unpackMemUnits(const uint8_t* bytes, uint32_t count, uint32_t width, uint64_t* values) {
    switch (width) {
        case 1:
            return unpackMemUnitsAs<uint8_t>(bytes, count, values);
        case 2:
            return unpackMemUnitsAs<uint16_t>(bytes, count, values);
        case 4:
            return unpackMemUnitsAs<uint32_t>(bytes, count, values);
        default:
            return unpackMemUnitsAs<uint64_t>(bytes, count, values);
    }
}

// Prefers the block's multi-unit accessor, which delivers one 64-bit value per unit, and falls
// back to the single accessor, which fills the caller's bytes itself. `bytes` is captured by
// reference in both walks, so it keeps its place from one access to the next.
quorix::QEDIReturn_t readMemAccesses(const MemAccessPlan& plan, uint32_t unitCount, uint32_t unitSize,
                                     uint8_t* bytes, uint32_t* unitsDone, bool doSideEffects) {
    const QEDIMemoryBlockEntry& block = *plan.block;
    const QEDIMemoryAccessDescriptor& descriptor = plan.descriptor;
    if (block.readMulti.isSet()) {
        // Only the multi-unit path converts between values and bytes, so the single accessor is
        // not held to these widths.
        if (!memUnitFitsValue(descriptor.bytesPerUnit)) return quorix::QEDI_RET_BAD_VALUE;
        MemAccessValues values(descriptor.unitsPerAccess);
        return walkMemAccesses(plan, unitCount, unitsDone, [&](uint64_t offset) {
            const AccessFuncResult result =
                block.readMulti(plan.space->spaceId, plan.blockIndex, offset, descriptor.unitsPerAccess,
                                values.data(), doSideEffects, descriptor);
            // Leaving before the packing keeps the caller's bytes for a failed access untouched,
            // and walkMemAccesses does not count it.
            if (result != 0) return accessFuncResultToStatus(result);
            packMemUnits(values.data(), descriptor.unitsPerAccess, descriptor.bytesPerUnit, bytes);
            // unitSize equals units per access times bytes per unit, exactly what was just packed.
            bytes += unitSize;
            return quorix::QEDI_RET_OK;
        });
    }
    if (block.readSingle.isSet()) {
        return walkMemAccesses(plan, unitCount, unitsDone, [&](uint64_t offset) {
            // This accessor gets the block's tag and start along with the offset, and a size in
            // bytes rather than units. Its result is taken as a status as it stands, while the
            // multi-unit result goes through accessFuncResultToStatus.
            const AccessFuncResult result =
                block.readSingle(block.blockTag, offset, block.start, bytes, unitSize, doSideEffects);
            bytes += unitSize;
            return static_cast<quorix::QEDIReturn_t>(result);
        });
    }
    // The block's mode allows reading but no read accessor has been set.
    return quorix::QEDI_RET_GENERAL_ERROR;
}

// Mirrors readMemAccesses, with the same preference for the multi-unit accessor and the same byte
// pointer carried across accesses.
quorix::QEDIReturn_t writeMemAccesses(const MemAccessPlan& plan, uint32_t unitCount, uint32_t unitSize,
                                      const uint8_t* bytes, uint32_t* unitsDone, bool doSideEffects) {
    const QEDIMemoryBlockEntry& block = *plan.block;
    const QEDIMemoryAccessDescriptor& descriptor = plan.descriptor;
    if (block.writeMulti.isSet()) {
        if (!memUnitFitsValue(descriptor.bytesPerUnit)) return quorix::QEDI_RET_BAD_VALUE;
        MemAccessValues values(descriptor.unitsPerAccess);
        return walkMemAccesses(plan, unitCount, unitsDone, [&](uint64_t offset) {
            // The values are unpacked anew before each call, because one buffer serves every
            // access of the request.
            unpackMemUnits(bytes, descriptor.unitsPerAccess, descriptor.bytesPerUnit, values.data());
            const AccessFuncResult result =
                block.writeMulti(plan.space->spaceId, plan.blockIndex, offset, descriptor.unitsPerAccess,
                                 values.data(), doSideEffects, descriptor);
            bytes += unitSize;
            return accessFuncResultToStatus(result);
        });
    }
    if (block.writeSingle.isSet()) {
        return walkMemAccesses(plan, unitCount, unitsDone, [&](uint64_t offset) {
            const AccessFuncResult result =
                block.writeSingle(block.blockTag, offset, block.start, bytes, unitSize, doSideEffects);
            bytes += unitSize;
            return static_cast<quorix::QEDIReturn_t>(result);
        });
    }
    return quorix::QEDI_RET_GENERAL_ERROR;
}

}  // namespace

bool QEDIBase::handOverWanted() {
    return !execControlPort.connector.runRunnable.isUnbound() && isProxyingOK();
}

// `storedResult` has to be a reference: callers evaluate runnable.result() before the run, and it
// is read here only after runRunnable has returned. A failure of the hand-over itself takes
// precedence over it.
quorix::QEDIReturn_t QEDIBase::handOver(Runnable& runnable, const quorix::QEDIReturn_t& storedResult) {
    const quorix::QEDIReturn_t status = execControlPort.connector.runRunnable(runnable);
    return status != quorix::QEDI_RET_OK ? status : storedResult;
}

quorix::QEDIReturn_t QEDIBase::QEDIMemWrite(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                            uint32_t unitSize, const void* data, uint32_t* unitsDone,
                                            uint32_t doSideEffects) {
    // The runnable is built from the dereferenced address, so a null one must take the direct
    // path, where memArgumentsRefused turns it down.
    if (address == nullptr || !handOverWanted())
        return memWriteImpl(address, unitCount, unitSize, data, unitsDone, doSideEffects);
    // The runnable lives on this stack frame and carries the caller's pointers, so its work must
    // be finished when runRunnable returns.
    QEDIMemWriteRunnable runnable(*this, *address, unitCount, unitSize, data, unitsDone, doSideEffects);
    return handOver(runnable, runnable.result());
}

quorix::QEDIReturn_t QEDIBase::QEDIMemRead(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                           uint32_t unitSize, void* data, uint32_t* unitsDone,
                                           uint32_t doSideEffects) {
    if (address == nullptr || !handOverWanted())
        return memReadImpl(address, unitCount, unitSize, data, unitsDone, doSideEffects);
    QEDIMemReadRunnable runnable(*this, *address, unitCount, unitSize, data, unitsDone, doSideEffects);
    return handOver(runnable, runnable.result());
}

quorix::QEDIReturn_t QEDIBase::memWriteImpl(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                            uint32_t unitSize, const void* data, uint32_t* unitsDone,
                                            uint32_t doSideEffects) {
    // The answer may also be OK, for a request of zero units; it ends here too, without a refresh.
    if (auto refused = memArgumentsRefused(address, data, unitsDone, doSideEffects, unitCount, unitSize))
        return *refused;
    if (address->memorySpaceId >= memorySpaces.size()) {
        const QEDIImportedMemorySpace* imported = importedMemorySpace(address->memorySpaceId);
        if (imported == nullptr) return quorix::QEDI_RET_BAD_VALUE;
        const quorix::QEDIAddress_t inChild = imported->inChild(*address);
        // The child's public entry is called, so the child applies its own checks and its own
        // hand-over. No refresh is raised through this object's callbacks for such a write.
        return imported->owner->QEDIMemWrite(&inChild, unitCount, unitSize, data, unitsDone, doSideEffects);
    }
    MemAccessPlan plan;
    // The block is chosen by the address of the first access alone; walkMemAccesses stops at that
    // block's end and does not go on into a neighbour.
    if (auto refused = planMemAccess(memorySpaces[address->memorySpaceId], findMemoryBlock(*address),
                                     address->address, unitSize, MemDirection::Write, plan))
        return *refused;
    const quorix::QEDIReturn_t status = writeMemAccesses(
        plan, unitCount, unitSize, static_cast<const uint8_t*>(data), unitsDone, doSideEffects != 0);
    if (status != quorix::QEDI_RET_OK) return status;
    // A write cut short by the block's end is an error, unlike a read. What was written stays
    // written, and `unitsDone` says how much that is.
    if (*unitsDone != unitCount) return quorix::QEDI_RET_GENERAL_ERROR;
    // Raised once for a complete write, straight through the callbacks and so without the test for
    // a stopped simulation that qediRefresh makes.
    callbacks.refresh(kMemoryRefreshReason);
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::memReadImpl(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                           uint32_t unitSize, void* data, uint32_t* unitsDone,
                                           uint32_t doSideEffects) {
    if (auto refused = memArgumentsRefused(address, data, unitsDone, doSideEffects, unitCount, unitSize))
        return *refused;
    if (address->memorySpaceId >= memorySpaces.size()) {
        const QEDIImportedMemorySpace* imported = importedMemorySpace(address->memorySpaceId);
        if (imported == nullptr) return quorix::QEDI_RET_BAD_VALUE;
        const quorix::QEDIAddress_t inChild = imported->inChild(*address);
        return imported->owner->QEDIMemRead(&inChild, unitCount, unitSize, data, unitsDone, doSideEffects);
    }
    MemAccessPlan plan;
    if (auto refused = planMemAccess(memorySpaces[address->memorySpaceId], findMemoryBlock(*address),
                                     address->address, unitSize, MemDirection::Read, plan))
        return *refused;
    // A read that meets the block's end answers OK with fewer units, so callers must compare
    // `unitsDone` with what they asked for.
    return readMemAccesses(plan, unitCount, unitSize, static_cast<uint8_t*>(data), unitsDone,
                           doSideEffects != 0);
}

}  // namespace loom
