// Debugger reads and writes of a component's memory: the checks in their
// order, the walk over the accesses of a request through either accessor
// kind, the units packed per their width, and the refresh after a write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/debug/qedi/memory_fixture.h"

namespace {

using memtest::memAddress;
using quorix::QEDIReturn_t;
using Journal = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

enum class Op { Read, Write };

constexpr QEDIReturn_t kOk = quorix::QEDI_RET_OK;
constexpr QEDIReturn_t kBad = quorix::QEDI_RET_BAD_VALUE;
constexpr QEDIReturn_t kDenied = quorix::QEDI_RET_ACCESS_DENIED;
constexpr QEDIReturn_t kFailed = quorix::QEDI_RET_GENERAL_ERROR;

// The test component's memory, with units of `bitsPerUnit`, behind a debug
// interface and a debugger listening for refreshes.
struct MemoryUnderTest {
    explicit MemoryUnderTest(uint32_t bitsPerUnit = 8) : memory(qedi, bitsPerUnit) {
        qedi.QEDIXfaceAddCallback(&debugger, qedi_test::flagsWith({quorix::kFlagRefresh}).data());
    }

    // Moves `buffer`, sized to the request, with space index 0.
    QEDIReturn_t access(Op op, uint64_t address, uint32_t count, uint32_t size) {
        const quorix::QEDIAddress_t record = memAddress(0, address);
        // Growing keeps the bytes already there, so a test can fill buffer before a write. The
        // product is taken in 64 bits, because two 32-bit factors could overflow.
        buffer.resize(uint64_t{count} * size);
        return op == Op::Read ? qedi.QEDIMemRead(&record, count, size, buffer.data(), &done, 1)
                              : qedi.QEDIMemWrite(&record, count, size, buffer.data(), &done, 1);
    }

    // Declared first because memory is constructed from it and the debugger is then registered
    // with it.
    memtest::MemoryInterface qedi{"top.ram"};
    memtest::TestMemory memory;
    qedi_test::FakeDebuggerCallback debugger;
    Bytes buffer;
    // Starts at a value no request here yields, so a count left untouched is visible.
    uint32_t done = 99;
};

struct AccessCase {
    const char* what;
    Op op;
    uint64_t address;
    uint32_t count;
    uint32_t size;
    uint32_t blockMode;       // of both blocks
    bool withAccessors;       // false: both blocks lose theirs
    AccessFuncResult answer;  // of the accessors
    QEDIReturn_t status;
    uint32_t done;
    Journal journal;
};

TEST(QEDIMemoryAccess, ChecksAndWalksEachRequest) {
    const Op R = Op::Read, W = Op::Write;
    // Mode 3 is none of the three named modes and has to refuse both directions.
    const uint32_t ro = quorix::QEDI_MEM_READ_ONLY, wo = quorix::QEDI_MEM_WRITE_ONLY,
                   rw = quorix::QEDI_MEM_READ_WRITE, none = 3;
    // The multi-unit block covers 0x100 to 0x13F and the single-unit block 0x200 to 0x21F. A
    // request of 4 units of 4 at 0x13C has room for one access, at offset 60. The read stops there
    // with OK and done 1; the write reports an error with the same count.
    const AccessCase cases[] = {
        {"4 units of 4 at the multi block's last word",
         R,
         0x13C,
         4,
         4,
         rw,
         true,
         0,
         kOk,
         1,
         {"readMulti(7,0,60,4,4,1)"}},
        {"... written: the block ends first",
         W,
         0x13C,
         4,
         4,
         rw,
         true,
         0,
         kFailed,
         1,
         {"writeMulti(7,0,60,4,4,1)"}},
        {"4 units of 4 at the single block's last word",
         R,
         0x21C,
         4,
         4,
         rw,
         true,
         0,
         kOk,
         1,
         {"readSingle(512,28,512,4)"}},
        {"... written", W, 0x21C, 4, 4, rw, true, 0, kFailed, 1, {"writeSingle(512,28,512,4)"}},
        {"two whole accesses, multi",
         W,
         0x104,
         2,
         4,
         rw,
         true,
         0,
         kOk,
         2,
         {"writeMulti(7,0,4,4,4,1)", "writeMulti(7,0,8,4,4,1)"}},
        {"two whole accesses, single",
         W,
         0x200,
         2,
         2,
         rw,
         true,
         0,
         kOk,
         2,
         {"writeSingle(512,0,512,2)", "writeSingle(512,2,512,2)"}},
        {"unit size 3 where 1, 2, 4, 8, 16 are listed", R, 0x100, 1, 3, rw, true, 0, kBad, 0, {}},
        {"unit size 1 although only 2 and 4 are listed",
         R,
         0x200,
         2,
         1,
         rw,
         true,
         0,
         kOk,
         2,
         {"readSingle(512,0,512,1)", "readSingle(512,1,512,1)"}},
        {"32 units per access, not listed", R, 0x100, 1, 32, rw, true, 0, kBad, 0, {}},
        {"below every block", R, 0xFF, 1, 1, rw, true, 0, kBad, 0, {}},
        {"between the blocks", W, 0x140, 1, 1, rw, true, 0, kBad, 0, {}},
        {"read of a write-only block", R, 0x100, 1, 1, wo, true, 0, kDenied, 0, {}},
        {"write of a read-only block", W, 0x100, 1, 1, ro, true, 0, kDenied, 0, {}},
        {"read of a read-only block", R, 0x100, 1, 1, ro, true, 0, kOk, 1, {"readMulti(7,0,0,1,1,1)"}},
        {"write of a write-only block", W, 0x200, 1, 2, wo, true, 0, kOk, 1, {"writeSingle(512,0,512,2)"}},
        {"read of a block of mode 3", R, 0x200, 1, 2, none, true, 0, kDenied, 0, {}},
        {"write of a block of mode 3", W, 0x100, 1, 1, none, true, 0, kDenied, 0, {}},
        {"the unit size before the access mode", R, 0x100, 1, 3, wo, true, 0, kBad, 0, {}},
        {"the access mode before the accessors", W, 0x100, 1, 1, ro, false, 0, kDenied, 0, {}},
        {"no accessor", R, 0x100, 1, 1, rw, false, 0, kFailed, 0, {}},
        {"no accessor, write", W, 0x200, 1, 2, rw, false, 0, kFailed, 0, {}},
        {"multi result 11 is kept", R, 0x100, 2, 1, rw, true, 11, kDenied, 0, {"readMulti(7,0,0,1,1,1)"}},
        {"multi result 12 becomes 1", W, 0x100, 2, 1, rw, true, 12, kFailed, 0, {"writeMulti(7,0,0,1,1,1)"}},
        {"single result 12 is passed on",
         R,
         0x200,
         2,
         2,
         rw,
         true,
         12,
         QEDIReturn_t(12),
         0,
         {"readSingle(512,0,512,2)"}},
    };
    // Cases with a wrong address, unit size or mode have an empty journal, since these checks come
    // before the first accessor call. A nonzero answer stops the walk at once: with count 2 the
    // journal has one line and done is 0.
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new memory per case, so changed block modes, dropped accessors and journal lines do
        // not carry over.
        MemoryUnderTest mem;
        mem.memory.answer = c.answer;
        for (uint32_t b = 0; b < 2; ++b) {
            mem.qedi.block(0, b).accessMode = c.blockMode;
            if (!c.withAccessors) memtest::dropAccessors(mem.qedi.block(0, b));
        }
        EXPECT_EQ(mem.access(c.op, c.address, c.count, c.size), c.status);
        EXPECT_EQ(mem.done, c.done);
        EXPECT_EQ(mem.memory.ownJournal, c.journal);
        // A refresh follows a write that succeeded in full. A write cut short at the block's end
        // has moved one unit but reports an error, and so sends none.
        const bool refreshed = c.op == Op::Write && c.status == kOk;
        EXPECT_EQ(mem.debugger.lines(), refreshed ? Journal{"refresh(1)"} : Journal{});
    }
}

TEST(QEDIMemoryAccess, RefusesBadArgumentsBeforeAnything) {
    MemoryUnderTest mem;
    const quorix::QEDIAddress_t at = memAddress(0, 0x100);
    const quorix::QEDIAddress_t nowhere = memAddress(5, 0x100);
    uint8_t data[8] = {};
    uint32_t done = 99;
    // These four calls each spoil one argument: address, buffer, count pointer, and the last flag,
    // where 2 is not accepted.
    EXPECT_EQ(mem.qedi.QEDIMemRead(nullptr, 1, 1, data, &done, 0), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(mem.qedi.QEDIMemRead(&at, 1, 1, nullptr, &done, 0), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(mem.qedi.QEDIMemWrite(&at, 1, 1, data, nullptr, 0), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(mem.qedi.QEDIMemWrite(&at, 1, 1, data, &done, 2), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(done, 99u) << "refused before the count is cleared";
    // A count of 0 succeeds even with size 0, which is an argument error once the count is 1.
    EXPECT_EQ(mem.qedi.QEDIMemRead(&at, 0, 0, data, &done, 0), kOk) << "nothing to do";
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(mem.qedi.QEDIMemRead(&at, 1, 0, data, &done, 0), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(mem.qedi.QEDIMemRead(&nowhere, 1, 1, data, &done, 0), kBad) << "no such space";
    EXPECT_TRUE(mem.memory.ownJournal.empty());
    EXPECT_TRUE(mem.debugger.lines().empty());
}

// Cells hold more than a unit: a multi-unit read narrows each value to the
// unit's width and lays the units out one after the other, least significant
// byte first; a write widens them back.
TEST(QEDIMemoryAccess, PacksUnitsByTheirWidth) {
    struct WidthCase {
        uint32_t bitsPerUnit;
        uint32_t unitSize;
        Bytes bytes;
    };
    // Narrowing goes to whole bytes: a 12-bit unit takes (12 + 7) / 8 = 2 bytes and comes out as
    // 0x1111, with no cut to 12 bits.
    const WidthCase cases[] = {
        {8, 4, {0x11, 0x22, 0x33, 0x44}},
        {12, 4, {0x11, 0x11, 0x22, 0x22}},
        {16, 4, {0x11, 0x11, 0x22, 0x22}},
        {32, 8, {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}},
        {64, 8, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.bitsPerUnit);
        MemoryUnderTest mem(c.bitsPerUnit);
        // Cell i repeats one byte eight times, 0x11, 0x22, 0x33 or 0x44, so the bytes show which
        // cell they came from at any width.
        for (uint64_t i = 0; i < 4; ++i) mem.memory.cells[0x100 + i] = 0x1111111111111111u * (i + 1);
        ASSERT_EQ(mem.access(Op::Read, 0x100, 1, c.unitSize), kOk);
        EXPECT_EQ(mem.buffer, c.bytes);

        // The buffer still holds the bytes of the read, and these are what is written back to the
        // emptied cells.
        mem.memory.cells.clear();
        ASSERT_EQ(mem.access(Op::Write, 0x100, 1, c.unitSize), kOk);
        const uint32_t bytesPerUnit = (c.bitsPerUnit + 7) / 8;
        for (uint32_t i = 0; i < c.unitSize / bytesPerUnit; ++i) {
            // Starts at 0, so the comparison also requires the bytes above the unit's width to be
            // 0 in the cell. Copying to the front of the integer assumes a little-endian host.
            uint64_t unit = 0;
            std::memcpy(&unit, c.bytes.data() + i * bytesPerUnit, bytesPerUnit);
            EXPECT_EQ(mem.memory.cells[0x100 + i], unit) << "unit " << i;
        }
    }
}

TEST(QEDIMemoryAccess, AMultiUnitAccessMovesOneValuePerUnitAcrossTheRequest) {
    MemoryUnderTest mem;
    mem.buffer = {1, 2, 3, 4, 5, 6, 7, 8};
    // 0x10C is offset 12 of the block. Four accesses of 2 bytes follow at offsets 12, 14, 16 and
    // 18, and each hands over two one-byte units.
    ASSERT_EQ(mem.access(Op::Write, 0x10C, 4, 2), kOk);
    EXPECT_EQ(mem.done, 4u);
    EXPECT_EQ(mem.memory.ownJournal, (Journal{"writeMulti(7,0,12,2,2,1)", "writeMulti(7,0,14,2,2,1)",
                                              "writeMulti(7,0,16,2,2,1)", "writeMulti(7,0,18,2,2,1)"}));
    for (uint64_t i = 0; i < 8; ++i) EXPECT_EQ(mem.memory.cells[0x10C + i], i + 1);

    // The buffer still holds 1 to 8 from the write; the changed cell proves that the read fetched
    // from memory.
    mem.memory.cells[0x10C] = 0xEE;
    ASSERT_EQ(mem.access(Op::Read, 0x10C, 1, 8), kOk);
    EXPECT_EQ(mem.buffer, (Bytes{0xEE, 2, 3, 4, 5, 6, 7, 8}));
}

// Units of other than 1, 2, 4 or 8 bytes do not fit the values of a
// multi-unit accessor; the single-unit accessors take them in the buffer.
TEST(QEDIMemoryAccess, MultiUnitAccessorsRefuseUnitsThatAreNotWholeWords) {
    struct UnitCase {
        uint32_t bitsPerUnit;
        QEDIReturn_t multi;
        QEDIReturn_t single;
    };
    // 24 bits make 3 bytes and 72 make 9, neither of them a size the multi-unit accessors take; 7
    // bits round up to 1 byte and pass. A width of 0 is refused by both kinds.
    const UnitCase cases[] = {
        {24, kBad, kOk},  {40, kBad, kOk}, {56, kBad, kOk}, {72, kBad, kOk},
        {128, kBad, kOk}, {7, kOk, kOk},   {64, kOk, kOk},  {0, kBad, kBad},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.bitsPerUnit);
        // For width 0 the rounding gives 0, and a unit size of 0 would be refused as an invalid
        // argument; raising it to 1 lets the request get past that check.
        const uint32_t unitSize = std::max(1u, (c.bitsPerUnit + 7) / 8);
        for (Op op : {Op::Read, Op::Write}) {
            // A new memory for each direction keeps the journal at the calls of this pass.
            MemoryUnderTest mem(c.bitsPerUnit);
            EXPECT_EQ(mem.access(op, 0x100, 1, unitSize), c.multi);
            // Checked before the second access, whose calls go to the same journal.
            EXPECT_EQ(mem.memory.ownJournal.size(), c.multi == kOk ? 1u : 0u);
            EXPECT_EQ(mem.access(op, 0x200, 1, unitSize), c.single);
        }
    }
}

}  // namespace
