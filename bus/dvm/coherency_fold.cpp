#include "bus/dvm/coherency_fold.h"

#include "bus/dvm/coherency_operation.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"
#include "runtime/hot_path.h"

namespace qfx {
namespace {

// The folded operation of every code, for an access that is not shared with
// other caches (level 0 or 3) or one that is (level 1 or 2).
const uint8_t* foldingRow(bool shareable) {
    using namespace ACE;
    // Non-shareable reads need no snooping; non-shareable unique and evict
    // requests have nothing to do.
    static constexpr uint8_t kPlainRow[kCoherencyOperationCount] = {
        // clang-format off
        ReadNoSnoop, ReadNoSnoop, ReadNoSnoop, ReadNoSnoop, ReadNoSnoop, ReadNoSnoop,
        CleanShared, CleanInvalid, MakeInvalid, NoOperation, NoOperation, WriteNoSnoop,
        WriteNoSnoop, WriteNoSnoop, WriteNoSnoop, WriteNoSnoop, WriteNoSnoop, NoOperation,
        Default, MemoryBarrier, SynchronisationBarrier, NoOperation, DebugRead, DebugWrite,
        // clang-format on
    };
    // Shared accesses keep their operation, except that the no-snoop forms
    // become their snooping twins.
    static constexpr uint8_t kShareableRow[kCoherencyOperationCount] = {
        // clang-format off
        ReadOnce, ReadOnce, ReadClean, ReadShared, ReadNotSharedDirty, ReadUnique,
        CleanShared, CleanInvalid, MakeInvalid, CleanUnique, MakeUnique, PseudoWriteOnce,
        PseudoWriteOnce, WriteUnique, WriteLineUnique, WriteBack, WriteClean, Evict,
        Default, MemoryBarrier, SynchronisationBarrier, NoOperation, DebugRead, DebugWrite,
        // clang-format on
    };
    return shareable ? kShareableRow : kPlainRow;
}

}  // namespace

ZRK_HOT uint32_t foldOperationForLevel(const RequestRecord& request,
                                       const TransactionAttributes& attributes) {
    const uint32_t operation = request.operation;
    if (operation >= ACE::kCoherencyOperationCount) return operation;
    const uint32_t level = attributes.level();
    return foldingRow(level == attr::LEVEL_INNER || level == attr::LEVEL_OUTER)[operation];
}

}  // namespace qfx
