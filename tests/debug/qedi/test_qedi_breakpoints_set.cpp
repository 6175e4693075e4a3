// Setting breakpoints: every check of a request in its order, the change
// made to a request without conditions, ids, and the filing of register
// breakpoints with their widths and watched values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debug/qedi/qedi_register_helpers.h"
#include "tests/debug/qedi/breakpoint_fixture.h"

namespace {

using bpttest::BreakpointTarget;
using bpttest::fetchError;
using bpttest::request;
using quorix::QEDI_BPT_EXCEPTION;
using quorix::QEDI_BPT_INST_STEP;
using quorix::QEDI_BPT_MEMORY;
using quorix::QEDI_BPT_PROGRAM;
using quorix::QEDI_BPT_PROGRAM_RANGE;
using quorix::QEDI_BPT_REGISTER;
using Lines = std::vector<std::string>;

// The rows of kRefusedRequests give their text without this prefix and the loop adds it. A row
// with an empty text expects an empty error string, not the bare prefix.
constexpr const char* kPrefix = "Error in QEDI: QEDIBptSet(): ";

TEST(QEDIBreakpointSet, NullPointersAreRefusedWithTheirText) {
    BreakpointTarget target;
    quorix::QEDIBptRequest_t made = request(QEDI_BPT_PROGRAM);
    // 7 marks an untouched out id: a fresh target hands out 1 first, and a refusal by a later
    // check writes 0, so neither outcome could be mistaken for it.
    uint32_t id = 7;
    EXPECT_EQ(target.qedi.QEDIBptSet(nullptr, &id), quorix::QEDI_RET_INVALID_ARGUMENT);
    // This text ends in a newline while the refusal texts in the table below have none. The
    // comparison is exact, so the newline counts.
    EXPECT_EQ(fetchError(target.qedi),
              std::string(kPrefix) + "Both pointer arguments 'request' and 'breakpoint_id' must not be 0.\n");
    // The out pointer is null in this call, so the check of id that follows concerns the first
    // call, which had a valid out pointer and a null request.
    EXPECT_EQ(target.qedi.QEDIBptSet(&made, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(id, 7u) << "the out id is not touched before the pointers are checked";
    EXPECT_EQ(target.qedi.breakpointCount(), 0u);
}

// Each row fails one check while every later check would fail too, so the
// row shows that its check comes first.
struct RefusedRequest {
    // The leading number is the place of the check in the order of checks, and the whole string
    // becomes the trace of a failing row. Several rows can share a number when one check has more
    // than one way to refuse.
    const char* check;
    // Receives a request that has no values yet, so a row has to begin by assigning the result of
    // request(). It may also change the target, for refusals that depend on what the target
    // supports or lists.
    std::function<void(quorix::QEDIBptRequest_t&, BreakpointTarget&)> prepare;
    quorix::QEDIReturn_t expected;
    std::string text;  // after the prefix; empty for none
    uint32_t idsUsed;  // refusals while filing have used an id
};

// Clears the bit numbered by the type in the 16-bit support mask. For type 3 the complement is
// 0xFFFFFFF7, which the cast cuts to 0xFFF7, leaving the other fifteen bits as they were. The type
// is a shift count and must stay below 32, so the row for type 0x8000 cannot use this helper.
void unsupported(BreakpointTarget& target, uint32_t type) {
    target.qedi.targetFeatures.supportedBreakpointTypes &= static_cast<uint16_t>(~(1u << type));
}

// Spoils the request for checks 6, 7 and 8 together: operator 8, the unknown memory space 42, and
// free-form text without the formal flag. Call it after the request is assigned, since the
// assignment would overwrite these fields. A row that tests check 6 or 7 then sets the operator
// again to reach the check it is about.
void allLaterChecksFail(quorix::QEDIBptRequest_t& made) {
    made.conditionOperator = 8;
    made.address.memorySpaceId = 42;
    made.useFormalCondition = 0;
    std::strcpy(made.conditions, "r0 == 1");
}

// The result code and the text together identify the check that refused. Several checks share a
// code, so a row that compared the code alone could pass on the wrong check.
const RefusedRequest kRefusedRequests[] = {
    {"1: no trigger bit, before the type support",
     [](auto& made, auto& target) {
         made = request(QEDI_BPT_MEMORY, 0);
         // With the type unsupported, check 5 would answer QEDI_RET_BAD_VALUE. The expected
         // QEDI_RET_INVALID_ARGUMENT therefore shows that the trigger bits are looked at before
         // the type support.
         unsupported(target, QEDI_BPT_MEMORY);
         allLaterChecksFail(made);
     },
     quorix::QEDI_RET_INVALID_ARGUMENT,
     "No trigger type bit set in 'triggerType' for breakpoint of type 'QEDI_BPT_MEMORY'.", 0},
    {"1: trigger bits 3 to 7",
     [](auto& made, auto& target) {
         // 0x81 has bit 0, a valid trigger, and bit 7, which is outside the three known ones. A
         // valid bit does not excuse an unknown one, and the text differs from that for a trigger
         // type of 0.
         made = request(QEDI_BPT_REGISTER, 0x81);
         unsupported(target, QEDI_BPT_REGISTER);
         allLaterChecksFail(made);
     },
     quorix::QEDI_RET_INVALID_ARGUMENT,
     "Unsupported trigger type bit set in 'triggerType' for breakpoint of type 'QEDI_BPT_REGISTER'.", 0},
    {"2: undefined type",
     [](auto& made, auto&) {
         // Types 6 and 0x7FFF are the two ends of the undefined range tested here. The type is
         // printed in decimal, so 0x7FFF appears as 32767.
         made = request(6);
         allLaterChecksFail(made);
     },
     quorix::QEDI_RET_INVALID_ARGUMENT, "Unknown and unsupported breakpoint type '6'.", 0},
    {"2: last undefined type", [](auto& made, auto&) { made = request(0x7FFF); },
     quorix::QEDI_RET_INVALID_ARGUMENT, "Unknown and unsupported breakpoint type '32767'.", 0},
    {"3: exception type",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_EXCEPTION);
         allLaterChecksFail(made);
     },
     quorix::QEDI_RET_BAD_VALUE, "Breakpoint type 'quorix::QEDI_BPT_EXCEPTION' is not supported.", 0},
    {"4: user-defined type",
     [](auto& made, auto&) {
         // One above the last undefined type the answer changes: 0x8000 counts as user-defined and
         // gives QEDI_RET_BAD_VALUE, where 0x7FFF gives QEDI_RET_INVALID_ARGUMENT.
         made = request(0x8000);
         allLaterChecksFail(made);
     },
     quorix::QEDI_RET_BAD_VALUE,
     "There was an attempt to use an unknown user defined breakpoint type in this model.", 0},
    {"5: type not supported",
     [](auto& made, auto& target) {
         made = request(QEDI_BPT_PROGRAM_RANGE);
         // The type itself is a defined one and passes checks 2 to 4. Clearing its support bit is
         // what makes check 5 refuse it.
         unsupported(target, QEDI_BPT_PROGRAM_RANGE);
         allLaterChecksFail(made);
     },
     quorix::QEDI_RET_BAD_VALUE,
     "Breakpoints of type 'QEDI_BPT_PROGRAM_RANGE' are not supported in this model.", 0},
    {"6: condition operator 7",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_PROGRAM);
         allLaterChecksFail(made);
         // Replaces the 8 written by the helper, so it must come after it. Operators 7 and 10 are
         // refused, and the test of accepted requests takes 11, the first value above this gap.
         made.conditionOperator = 7;
     },
     quorix::QEDI_RET_BAD_VALUE, "Unsupported condition operator set in 'formalCondition.conditionOperator'.",
     0},
    {"6: condition operator 10",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_PROGRAM);
         made.conditionOperator = 10;
     },
     quorix::QEDI_RET_BAD_VALUE, "Unsupported condition operator set in 'formalCondition.conditionOperator'.",
     0},
    {"7: unknown memory space",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_INST_STEP);
         allLaterChecksFail(made);
         // Operator 0 lets the request pass check 6, so that the unknown space 42 is what stops
         // it. The free-form text is still there and would fail check 8.
         made.conditionOperator = 0;
     },
     quorix::QEDI_RET_GENERAL_ERROR, "Cannot find memory space requested by breakpoint.", 0},
    {"7: address between the blocks",
     [](auto& made, auto&) {
         // The first block ends at 0xFF, so 0x100 is the first address behind it and lies before
         // the second block. The free-form condition set below would fail check 8, which shows
         // that the address is checked first.
         made = request(QEDI_BPT_PROGRAM, 0, 0x100);
         made.useFormalCondition = 0;
         std::strcpy(made.conditions, "r0 == 1");
     },
     quorix::QEDI_RET_GENERAL_ERROR, "Breakpoint for invalid address requested.", 0},
    {"7: space without blocks",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_PROGRAM, 0, 0);
         // The space itself is known, so the refusal is the one for an invalid address and not the
         // one for a space that cannot be found.
         made.address.memorySpaceId = bpttest::kEmptySpace;
     },
     quorix::QEDI_RET_GENERAL_ERROR, "Breakpoint for invalid address requested.", 0},
    {"7: range passing the end of its block",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_PROGRAM_RANGE, 0, 0xF0);
         // 0xF0 + 0x11 = 0x101, so the last unit of the range is 0x100, one past the block. A size
         // of 0x10 ends exactly at 0xFF and is accepted in the next test.
         made.sizeOfAddressRange = 0x11;
     },
     quorix::QEDI_RET_GENERAL_ERROR, "Breakpoint for invalid address requested.", 0},
    {"7: range whose end wraps around",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_PROGRAM_RANGE, 0, 0x1000);
         // 0x1000 + 0xFFFFFFFFFFFFFFFF wraps to 0xFFF in 64 bits. A check that compared this
         // wrapped end with the end of the block would find it small enough, so the row demands
         // that the wrap itself is noticed.
         made.sizeOfAddressRange = ~uint64_t{0};
     },
     quorix::QEDI_RET_GENERAL_ERROR, "Breakpoint for invalid address requested.", 0},
    {"8: free-form conditions",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_PROGRAM);
         // Both settings are needed for this refusal. The same text with the formal flag set is
         // accepted, and a cleared flag without text leads to the request being rewritten.
         made.useFormalCondition = 0;
         std::strcpy(made.conditions, "r0 == 1");
     },
     quorix::QEDI_RET_BAD_VALUE, "Free form breakpoint conditions are not supported.", 0},
    {"10: memory space not listed",
     [](auto& made, auto& target) {
         made = request(QEDI_BPT_MEMORY, 1);
         // The space still exists for the address check, but the listing that is searched while
         // filing is now empty. By then an id has been taken, hence the 1 at the end of the row.
         target.qedi.listedMemorySpaces = 0;
     },
     quorix::QEDI_RET_GENERAL_ERROR,
     "No memory space with index 0 found when querying for memory breakpoint.", 1},
    {"10: listed memory space whose index is no space id",
     [](auto& made, auto& target) {
         made = request(QEDI_BPT_MEMORY, 1);
         made.address.memorySpaceId = bpttest::kWideSpace;
         // The space keeps its blocks and passes check 7; what is missing is its entry in the map
         // from space id to index. This refusal sets no error text.
         target.qedi.memorySpaceIndexById.erase(bpttest::kWideSpace);
     },
     quorix::QEDI_RET_GENERAL_ERROR, "", 1},
    {"10: memory space without write-breakpoint capability",
     [](auto& made, auto&) { made = request(QEDI_BPT_MEMORY, 3); }, quorix::QEDI_RET_BAD_VALUE, "", 1},
    {"10: register not listed",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_REGISTER, 1);
         // The target's own registers are numbered 0 and 1, so 2 is the first number not listed.
         // In the last test of this file the same number becomes valid by importing a child's
         // registers.
         made.regNumber = 2;
     },
     quorix::QEDI_RET_GENERAL_ERROR,
     "No register with index 2 found when querying registers for register breakpoint.", 1},
    {"10: register without read-breakpoint capability",
     [](auto& made, auto&) {
         // Trigger bit 0 asks for the read capability and bit 1, used in the next row, for the
         // write capability. The plain register has neither, and both refusals come without text.
         made = request(QEDI_BPT_REGISTER, 1);
         made.regNumber = bpttest::kPlainRegister;
     },
     quorix::QEDI_RET_BAD_VALUE, "", 1},
    {"10: register without write-breakpoint capability",
     [](auto& made, auto&) {
         made = request(QEDI_BPT_REGISTER, 2);
         made.regNumber = bpttest::kPlainRegister;
     },
     quorix::QEDI_RET_BAD_VALUE, "", 1},
};

TEST(QEDIBreakpointSet, EachCheckRefusesInItsOrderWithItsTextAndStoresNothing) {
    for (const RefusedRequest& row : kRefusedRequests) {
        SCOPED_TRACE(row.check);
        // Rows change the supported types, the listed spaces and the id counter, so a target
        // shared between rows would let one row alter the outcome of the next.
        BreakpointTarget target;
        quorix::QEDIBptRequest_t made;
        row.prepare(made, target);
        uint32_t id = 7;
        EXPECT_EQ(target.qedi.QEDIBptSet(&made, &id), row.expected);
        // A refused request overwrites the out id with 0, unlike the null-pointer refusal above,
        // which leaves it alone.
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(fetchError(target.qedi), row.text.empty() ? "" : kPrefix + row.text);
        EXPECT_EQ(target.qedi.breakpointCount(), 0u);
        // The counter moves when filing starts and is not set back when filing fails. After a
        // refusal in check 10 it stands at 1 although the store is empty.
        EXPECT_EQ(target.qedi.lastBreakpointId, row.idsUsed);
        EXPECT_EQ(target.debugger.lines(), Lines{}) << "no refresh for a refused request";
    }
}

struct AcceptedRequest {
    const char* what;
    quorix::QEDIBptRequest_t made;
};

// Takes the request by value and returns the changed copy, so that a row of a table can be written
// as one expression.
quorix::QEDIBptRequest_t with(quorix::QEDIBptRequest_t made,
                              const std::function<void(quorix::QEDIBptRequest_t&)>& change) {
    change(made);
    return made;
}

TEST(QEDIBreakpointSet, RequestsAtTheEdgesOfTheChecksAreAccepted) {
    // Several rows sit one step inside a limit that the refused rows cross: operator 11 against
    // 10, and a range size of 0x10 against 0x11 from address 0xF0. The register row uses trigger
    // value 4 on the plain register, which is refused for the values 1 and 2.
    const AcceptedRequest accepted[] = {
        {"program breakpoints ignore triggerType", request(QEDI_BPT_PROGRAM, 0xFF)},
        {"operator 11", with(request(QEDI_BPT_PROGRAM), [](auto& r) { r.conditionOperator = 11; })},
        {"free-form text with a formal condition",
         with(request(QEDI_BPT_PROGRAM), [](auto& r) { std::strcpy(r.conditions, "r0 == 1"); })},
        {"range up to the end of its block",
         with(request(QEDI_BPT_PROGRAM_RANGE, 0, 0xF0), [](auto& r) { r.sizeOfAddressRange = 0x10; })},
        {"last unit of the second block", request(QEDI_BPT_INST_STEP, 0, 0x10FF)},
        {"trigger bit 2 needs no capability",
         with(request(QEDI_BPT_REGISTER, 4), [](auto& r) { r.regNumber = bpttest::kPlainRegister; })},
    };
    for (const AcceptedRequest& row : accepted) {
        SCOPED_TRACE(row.what);
        BreakpointTarget target;
        // QEDIBptSet may write to the request it is given, as the next test shows, and the rows
        // are const, so a copy is passed.
        quorix::QEDIBptRequest_t made = row.made;
        uint32_t id = 0;
        EXPECT_EQ(target.qedi.QEDIBptSet(&made, &id), quorix::QEDI_RET_OK);
        EXPECT_EQ(id, 1u);
        EXPECT_EQ(fetchError(target.qedi), "");
        // Exactly one refresh reaches the debugger for an accepted request; the refused ones above
        // cause none.
        EXPECT_EQ(target.debugger.lines(), Lines{"refresh(4)"});
    }
}

TEST(QEDIBreakpointSet, ARequestWithoutConditionsIsChangedToAnEmptyFormalOne) {
    BreakpointTarget target;
    quorix::QEDIBptRequest_t made = request(QEDI_BPT_PROGRAM);
    made.useFormalCondition = 0;
    // An operator left over from earlier use has no meaning without a formal condition. Setting 3
    // here shows that it is reset to 0 and does not start to count once the flag is turned on.
    made.conditionOperator = 3;
    uint32_t id = 0;
    ASSERT_EQ(target.qedi.QEDIBptSet(&made, &id), quorix::QEDI_RET_OK);
    // The change is made in the caller's own request, so a caller that reuses the structure finds
    // the formal flag set afterwards.
    EXPECT_EQ(made.useFormalCondition, 1u);
    EXPECT_EQ(made.conditionOperator, 0u);
    quorix::QEDIBptRequest_t stored;
    ASSERT_EQ(target.qedi.QEDIBptRead(id, &stored), quorix::QEDI_RET_OK);
    // The stored breakpoint carries the same two changes, so reading it back agrees with what the
    // caller now holds.
    EXPECT_EQ(stored.useFormalCondition, 1u);
    EXPECT_EQ(stored.conditionOperator, 0u);
}

TEST(QEDIBreakpointSet, IdsFollowTheLastOneWrappingToTheNextFreeId) {
    BreakpointTarget target;
    uint32_t ids[4] = {};
    for (uint32_t& id : ids) {
        quorix::QEDIBptRequest_t made = request(QEDI_BPT_PROGRAM);
        ASSERT_EQ(target.qedi.QEDIBptSet(&made, &id), quorix::QEDI_RET_OK);
        // Comparing addresses singles out the second round. The first two ids are 1 and 2; the
        // counter is then moved to 0xFFFFFFFD, so the third is 0xFFFFFFFE. The fourth wraps to 1,
        // finds 1 and 2 taken and becomes 3.
        if (&id == &ids[1]) target.qedi.lastBreakpointId = 0xFFFFFFFD;
    }
    EXPECT_EQ(std::vector<uint32_t>(std::begin(ids), std::end(ids)),
              (std::vector<uint32_t>{1, 2, 0xFFFFFFFE, 3}));
}

TEST(QEDIBreakpointSet, RegisterBreakpointsCarryTheRegistersWidthAndValue) {
    BreakpointTarget target;
    quorix::QEDIBptRequest_t made = request(QEDI_BPT_REGISTER, quorix::QEDI_BPT_TRIGGER_WRITE);
    made.regNumber = bpttest::kWatchedRegister;
    uint32_t id = 0;
    ASSERT_EQ(target.qedi.QEDIBptSet(&made, &id), quorix::QEDI_RET_OK);
    ASSERT_EQ(target.qedi.registerBreakpoints.size(), 1u);
    const loom::QEDIBase::Breakpoint& stored = target.qedi.registerBreakpoints[0];
    EXPECT_EQ(stored.id, id);
    EXPECT_EQ(stored.valueBitWidth, 32u);
    // For a register the width is kept in bits, and the byte width, which memory breakpoints use,
    // stays 0.
    EXPECT_EQ(stored.valueByteWidth, 0u);
    EXPECT_EQ(stored.counter, 0u);
    // The value is read while the breakpoint is set, so a later comparison has a starting point
    // without a refresh in between.
    EXPECT_EQ(stored.lastValue, 0x1234'5678u);
    // Registers own bit 1 of both masks. The write trigger has bit 2 clear, so the breakpoint
    // counts in the type mask and leaves the trigger mask at 0.
    EXPECT_EQ(target.qedi.breakpointTypeMask, 0b010u);
    EXPECT_EQ(target.qedi.breakpointTriggerMask, 0u);
}

TEST(QEDIBreakpointSet, MemoryBreakpointsCarryTheUnitsWidthAndValue) {
    struct Case {
        const char* what;
        uint32_t space;
        uint64_t address;
        std::function<void(bpttest::BreakpointInterface&)> prepare;
        uint32_t byteWidth;
        uint32_t bitWidth;
        uint64_t lastValue;
        std::string error;
    };
    // The fixture's memory yields the low address byte XOR 0x5A, so address 0x1010 gives 0x10 ^
    // 0x5A = 0x4A. A unit of 72 bits would need 9 bytes: the byte width stops at 8, the bit width
    // stays 72, and the value becomes 0 with an error text. With a space count of 0 both widths
    // stay 0 and no error is set.
    const Case cases[] = {
        {"byte units", bpttest::kCodeSpace, 0x1010, [](auto&) {}, 1, 8, 0x10 ^ 0x5A, ""},
        {"16-bit units", bpttest::kWideSpace, 0x20, [](auto&) {}, 2, 16, 0x20 ^ 0x5A, ""},
        {"units wider than 8 bytes", bpttest::kWideSpace, 0x20,
         [](auto& qedi) { qedi.memorySpaces[bpttest::kWideSpace].bitsPerUnit = 72; }, 8, 72, 0,
         "Error in QEDI: Breakpoint::GetCurrentValue: Could not read memory value"},
        {"no space counted yet", bpttest::kCodeSpace, 0x10,
         [](auto& qedi) { qedi.targetFeatures.memorySpaceCount = 0; }, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BreakpointTarget target;
        // The widths are taken from the space when the breakpoint is filed, so the space has to be
        // changed before QEDIBptSet.
        c.prepare(target.qedi);
        quorix::QEDIBptRequest_t made = request(QEDI_BPT_MEMORY, quorix::QEDI_BPT_TRIGGER_READ, c.address);
        made.address.memorySpaceId = c.space;
        uint32_t id = 0;
        // Setting succeeds in the row whose value cannot be read as well. That failure shows up in
        // the error text alone, and the breakpoint is stored.
        ASSERT_EQ(target.qedi.QEDIBptSet(&made, &id), quorix::QEDI_RET_OK);
        ASSERT_EQ(target.qedi.memoryBreakpoints.size(), 1u);
        const loom::QEDIBase::Breakpoint& stored = target.qedi.memoryBreakpoints[0];
        EXPECT_EQ(stored.valueByteWidth, c.byteWidth);
        EXPECT_EQ(stored.valueBitWidth, c.bitWidth);
        EXPECT_EQ(stored.lastValue, c.lastValue);
        EXPECT_EQ(fetchError(target.qedi), c.error);
        EXPECT_EQ(target.qedi.breakpointTypeMask, 0b100u);
    }
}

TEST(QEDIBreakpointSet, WatchedValuesAreReadAgainOnRefresh) {
    BreakpointTarget target;
    quorix::QEDIBptRequest_t onMemory = request(QEDI_BPT_MEMORY, 4, 0x10);
    quorix::QEDIBptRequest_t onRegister = request(QEDI_BPT_REGISTER, 4);
    onRegister.regNumber = bpttest::kWatchedRegister;
    for (quorix::QEDIBptRequest_t* made : {&onMemory, &onRegister}) {
        uint32_t id = 0;
        ASSERT_EQ(target.qedi.QEDIBptSet(made, &id), quorix::QEDI_RET_OK);
    }
    // Both breakpoints use trigger value 4, which is bit 2, so they are counted in the trigger
    // mask: bit 2 for the memory list and bit 1 for the register list.
    EXPECT_EQ(target.qedi.breakpointTriggerMask, 0b110u);
    // With the key at 0 the memory at 0x10 reads as 0x10 instead of 0x4A, so an unchanged
    // lastValue would be noticed after the refresh.
    target.memoryKey = 0;
    target.watched = 77;
    target.qedi.memoryBreakpoints[0].counter = 5;
    target.qedi.refreshBreakpointValues();
    EXPECT_EQ(target.qedi.memoryBreakpoints[0].lastValue, 0x10u);
    EXPECT_EQ(target.qedi.memoryBreakpoints[0].counter, 0u);
    EXPECT_EQ(target.qedi.registerBreakpoints[0].lastValue, 77u);
}

// A parent whose register 2 is its child's watched register.
TEST(QEDIBreakpointSet, ImportedRegistersHaveNoBreakpointCapability) {
    // Declared before the parent and so destroyed after it, because the parent is given a pointer
    // to the child's interface.
    BreakpointTarget child;
    BreakpointTarget parent;
    parent.qedi.addSubcomponentInterface(&child.qedi, "child");
    parent.qedi.requestSubcomponentRegisters();
    const uint32_t importedWatched = 2;
    quorix::QEDIRegisterInfo_t info;
    // Makes sure that number 2 really is the imported register. Otherwise the refusals below could
    // concern some other register.
    ASSERT_TRUE(loom::findRegisterInfo(parent.qedi, importedWatched, info));
    ASSERT_STREQ(info.name, "WATCHED");

    // Read, write and both together. The child's own watched register accepts the write trigger,
    // so the refusals come from the import and not from the register.
    for (uint8_t trigger : {1, 2, 3}) {
        SCOPED_TRACE(int{trigger});
        quorix::QEDIBptRequest_t made = request(QEDI_BPT_REGISTER, trigger);
        made.regNumber = importedWatched;
        uint32_t id = 0;
        EXPECT_EQ(parent.qedi.QEDIBptSet(&made, &id), quorix::QEDI_RET_BAD_VALUE);
    }
    // Trigger value 4 asks for no capability, so the imported register can still be watched that
    // way.
    quorix::QEDIBptRequest_t made = request(QEDI_BPT_REGISTER, 4);
    made.regNumber = importedWatched;
    uint32_t id = 0;
    ASSERT_EQ(parent.qedi.QEDIBptSet(&made, &id), quorix::QEDI_RET_OK);
    EXPECT_EQ(parent.qedi.registerBreakpoints[0].valueBitWidth, 32u);
    EXPECT_EQ(parent.qedi.registerBreakpoints[0].lastValue, 0x1234'5678u) << "read through the child";
}

}  // namespace
