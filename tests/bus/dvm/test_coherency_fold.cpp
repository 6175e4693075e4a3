// Folding of coherency operations by the shareability of the access.
#include <gtest/gtest.h>

#include "bus/dvm/coherency_fold.h"
#include "bus/dvm/coherency_operation.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"

namespace qfx {
namespace {

using namespace ACE;

// Builds a request and attributes that carry nothing but the operation, the level shifted into its
// field and any extra flag bits, then returns the folded code.
uint32_t fold(uint32_t operation, uint32_t level, uint32_t otherFlags = 0) {
    RequestRecord request;
    request.operation = operation;
    TransactionAttributes attributes;
    attributes.flags = (level << attr::LEVEL_SHIFT) | otherFlags;
    return foldOperationForLevel(request, attributes);
}

TEST(CoherencyFold, BothRows) {
    struct Row {
        uint32_t operation, plain, shareable;
    };
    // In the plain column reads become ReadNoSnoop, writes become WriteNoSnoop, and CleanUnique,
    // MakeUnique and Evict have nothing left to do. The three maintenance operations CleanShared,
    // CleanInvalid and MakeInvalid stay as they are. In the shareable column just ReadNoSnoop and
    // WriteNoSnoop change, to ReadOnce and PseudoWriteOnce.
    const Row rows[] = {
        {ReadNoSnoop, ReadNoSnoop, ReadOnce},
        {ReadOnce, ReadNoSnoop, ReadOnce},
        {ReadClean, ReadNoSnoop, ReadClean},
        {ReadShared, ReadNoSnoop, ReadShared},
        {ReadNotSharedDirty, ReadNoSnoop, ReadNotSharedDirty},
        {ReadUnique, ReadNoSnoop, ReadUnique},
        {CleanShared, CleanShared, CleanShared},
        {CleanInvalid, CleanInvalid, CleanInvalid},
        {MakeInvalid, MakeInvalid, MakeInvalid},
        {CleanUnique, NoOperation, CleanUnique},
        {MakeUnique, NoOperation, MakeUnique},
        {WriteNoSnoop, WriteNoSnoop, PseudoWriteOnce},
        {PseudoWriteOnce, WriteNoSnoop, PseudoWriteOnce},
        {WriteUnique, WriteNoSnoop, WriteUnique},
        {WriteLineUnique, WriteNoSnoop, WriteLineUnique},
        {WriteBack, WriteNoSnoop, WriteBack},
        {WriteClean, WriteNoSnoop, WriteClean},
        {Evict, NoOperation, Evict},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(coherencyOperationName(row.operation));
        EXPECT_EQ(fold(row.operation, attr::LEVEL_NON_SHARED), row.plain);
        // The system level folds like the non-shared one, not like inner and outer.
        EXPECT_EQ(fold(row.operation, attr::LEVEL_SYSTEM), row.plain);
        EXPECT_EQ(fold(row.operation, attr::LEVEL_INNER), row.shareable);
        EXPECT_EQ(fold(row.operation, attr::LEVEL_OUTER), row.shareable);
    }
}

TEST(CoherencyFold, OnlyTheLevelBitsChooseTheRow) {
    // Sets each flag bit outside the level field. Both operations change in the expected row and
    // stay the same in the other, so a wrong choice of row cannot go unnoticed.
    EXPECT_EQ(fold(ReadShared, attr::LEVEL_SYSTEM, ~attr::LEVEL_MASK), ReadNoSnoop);
    EXPECT_EQ(fold(ReadNoSnoop, attr::LEVEL_INNER, ~attr::LEVEL_MASK), ReadOnce);
}

// From Default on, and for codes that name no operation (a master's request
// context may carry any), the code passes unchanged at every level.
TEST(CoherencyFold, CodesFromDefaultOnPassUnchanged) {
    // The last two codes do not fit in a byte: if the code were narrowed on the way, 256 would
    // come back as 0.
    const uint32_t codes[] = {
        Default, MemoryBarrier, SynchronisationBarrier, NoOperation, DebugRead, DebugWrite, 24, 255,
        256,     0xFFFFFFFF};
    for (uint32_t code : codes) {
        // Runs through the raw values 0 to 3 of the level field instead of its names.
        for (uint32_t level = 0; level < 4; ++level)
            EXPECT_EQ(fold(code, level), code) << code << " " << level;
    }
}

}  // namespace
}  // namespace qfx
