// Listing, reading, clearing and configuring stored breakpoints, and the
// hand-over of all five operations to a component that implements them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "tests/debug/qedi/breakpoint_fixture.h"
#include "tests/debug/qedi/fake_component_side.h"

namespace {

using bpttest::BreakpointTarget;
using bpttest::fetchError;
using bpttest::request;
using quorix::QEDI_BPT_PROGRAM;
using quorix::QEDI_BPT_REGISTER;
using Ids = std::vector<uint32_t>;
using Lines = std::vector<std::string>;

// A target holding a register breakpoint (id 1), a temporary program
// breakpoint (id 2) and a program breakpoint (id 3), set in that order.
class QEDIBreakpointManage : public testing::Test {
protected:
    // Ids are handed out from 1 in the order of setting, and the tests refer to the breakpoints by
    // these numbers. EXPECT is used because the ASSERT macros return from the function, which a
    // constructor does not allow.
    QEDIBreakpointManage() {
        quorix::QEDIBptRequest_t onRegister = request(QEDI_BPT_REGISTER, quorix::QEDI_BPT_TRIGGER_READ);
        onRegister.regNumber = bpttest::kWatchedRegister;
        quorix::QEDIBptRequest_t temporary = request(QEDI_BPT_PROGRAM, 0, 0x20);
        temporary.temporary = 1;
        for (quorix::QEDIBptRequest_t made : {onRegister, temporary, request(QEDI_BPT_PROGRAM, 0, 0x30)}) {
            uint32_t id = 0;
            EXPECT_EQ(target.qedi.QEDIBptSet(&made, &id), quorix::QEDI_RET_OK);
        }
        // Marks how much the debugger had been told by the end of the setup, so that
        // newRefreshes() can leave it out.
        refreshesBefore = target.debugger.lines().size();
    }

    // The start is a position in the list, not an id. The count must not exceed 4, the room in
    // descriptions.
    Ids listed(uint32_t start, uint32_t count) {
        std::vector<quorix::QEDIBptDescription_t> descriptions(4);
        uint32_t actual = 99;
        EXPECT_EQ(target.qedi.QEDIBptGetList(start, count, &actual, descriptions.data()),
                  quorix::QEDI_RET_OK);
        Ids ids;
        for (uint32_t i = 0; i < actual; ++i) ids.push_back(descriptions[i].id);
        return ids;
    }
    // Gives what the debugger heard since the constructor finished. It relies on the journal
    // growing and never being emptied during a test.
    Lines newRefreshes() {
        const Lines lines = target.debugger.lines();
        return Lines(lines.begin() + static_cast<std::ptrdiff_t>(refreshesBefore), lines.end());
    }

    BreakpointTarget target;
    std::size_t refreshesBefore = 0;
};

// Program breakpoints come before register ones, and each kind keeps its order of setting, hence
// 2, 3, 1. From position 1 with room for two that leaves 3 and 1.
TEST_F(QEDIBreakpointManage, ListsProgramBreakpointsFirstFromTheStartIndex) {
    EXPECT_EQ(listed(0, 4), (Ids{2, 3, 1}));
    EXPECT_EQ(listed(1, 2), (Ids{3, 1}));
    EXPECT_EQ(listed(0, 0), Ids{});
    EXPECT_EQ(listed(3, 4), Ids{});
    // In 32 bits 0xFFFFFFFF plus 4 wraps to 3, so a start this large must be recognised without
    // adding the count to it.
    EXPECT_EQ(listed(0xFFFFFFFF, 4), Ids{});

    // Position 2 holds the register breakpoint, id 1, and its description carries the request as
    // it was set.
    quorix::QEDIBptDescription_t description;
    uint32_t actual = 0;
    ASSERT_EQ(target.qedi.QEDIBptGetList(2, 1, &actual, &description), quorix::QEDI_RET_OK);
    EXPECT_EQ(description.request.type, QEDI_BPT_REGISTER);
    EXPECT_EQ(description.request.regNumber, bpttest::kWatchedRegister);
}

// Each fetch clears the text, so the second message is compared without any remains of the first.
TEST_F(QEDIBreakpointManage, ListingRefusesNullPointersWithTheirTexts) {
    quorix::QEDIBptDescription_t description;
    uint32_t actual = 0;
    EXPECT_EQ(target.qedi.QEDIBptGetList(0, 1, nullptr, &description), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(fetchError(target.qedi),
              "Error in QEDI: QEDIBptGetList(): pointer 'actualNumOfBpts' must not be zero.");
    EXPECT_EQ(target.qedi.QEDIBptGetList(0, 1, &actual, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(fetchError(target.qedi),
              "Error in QEDI: QEDIBptGetList(): pointer 'breakpoints' must not be zero.");
}

TEST_F(QEDIBreakpointManage, ReadsAStoredRequestById) {
    quorix::QEDIBptRequest_t stored;
    ASSERT_EQ(target.qedi.QEDIBptRead(3, &stored), quorix::QEDI_RET_OK);
    EXPECT_EQ(stored.address.address, 0x30u);
    // Reading an unknown id gives a bad value, whereas clearing or configuring one gives a general
    // error.
    EXPECT_EQ(target.qedi.QEDIBptRead(4, &stored), quorix::QEDI_RET_BAD_VALUE);
    // Id 3 exists, so the null pointer alone is the cause of this refusal.
    EXPECT_EQ(target.qedi.QEDIBptRead(3, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

TEST_F(QEDIBreakpointManage, ClearingAnIdKeepsTheOrderOfTheOthers) {
    EXPECT_EQ(target.qedi.QEDIBptClear(2), quorix::QEDI_RET_OK);
    EXPECT_EQ(listed(0, 4), (Ids{3, 1}));
    EXPECT_EQ(newRefreshes(), Lines{"refresh(4)"});
    EXPECT_EQ(target.qedi.QEDIBptClear(2), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(newRefreshes(), Lines{"refresh(4)"}) << "no refresh when nothing is cleared";
    // Clearing an unknown id leaves no error text, unlike configuring one.
    EXPECT_EQ(fetchError(target.qedi), "");
}

// As an id, 0xFFFFFFFF stands for all temporary breakpoints. Only id 2 is temporary, so the second
// call finds none left, fails and raises no further refresh.
TEST_F(QEDIBreakpointManage, ClearingAllTemporaryOnesRemovesOnlyThose) {
    EXPECT_EQ(target.qedi.QEDIBptClear(0xFFFFFFFF), quorix::QEDI_RET_OK);
    EXPECT_EQ(listed(0, 4), (Ids{3, 1}));
    EXPECT_EQ(target.qedi.QEDIBptClear(0xFFFFFFFF), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(newRefreshes(), Lines{"refresh(4)"});
}

// Only the value 1 enables; 0, 2 and 0xFFFFFFFF all disable. The type mask covers the types that
// have an enabled breakpoint: disabling the single register breakpoint takes 0b011 to 0b001, where
// the remaining bit belongs to the program breakpoints.
TEST_F(QEDIBreakpointManage, ConfigureEnablesOnlyWithOneAndRereadsTheValue) {
    ASSERT_EQ(target.qedi.breakpointTypeMask, 0b011u);
    struct Step {
        uint32_t configuration;
        uint32_t enabled;
        uint32_t typeMask;
    };
    const Step steps[] = {{0, 0, 0b001}, {1, 1, 0b011}, {2, 0, 0b001}, {0xFFFFFFFF, 0, 0b001}};
    uint64_t lastValue = target.watched;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.configuration);
        // The watched register changes before every call, so an unwanted read would show. Step 1
        // enables with the register at 1 and stores 1; step 2 disables with the register at 2, and
        // the stored value stays 1.
        if (step.enabled != 0) lastValue = step.configuration;
        target.watched = step.configuration;
        EXPECT_EQ(target.qedi.QEDIBptConfigure(1, step.configuration), quorix::QEDI_RET_OK);
        const loom::QEDIBase::Breakpoint& stored = *target.qedi.findBreakpoint(1);
        EXPECT_EQ(stored.request.enabled, step.enabled);
        EXPECT_EQ(stored.lastValue, lastValue) << "the value is read again only when enabling";
        EXPECT_EQ(target.qedi.breakpointTypeMask, step.typeMask);
    }
    // One refresh for each of the four steps, including the last, which disables a breakpoint that
    // is already disabled.
    EXPECT_EQ(newRefreshes(), Lines(4, "refresh(4)"));

    EXPECT_EQ(target.qedi.QEDIBptConfigure(9, 1), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(fetchError(target.qedi), "Error in QEDI: QEDIBptConfigure(): No breakpoint with id=9 found.");
    EXPECT_EQ(newRefreshes(), Lines(4, "refresh(4)"));
}

// A component that keeps its own breakpoints: it answers every operation
// with its own code and records what it was asked.
struct OwnBreakpoints {
    std::vector<std::string> calls;

    quorix::QEDIReturn_t getList(unsigned start, unsigned count, unsigned* actual,
                                 quorix::QEDIBptDescription_t*) {
        calls.push_back("list " + std::to_string(start) + " " + std::to_string(count));
        // The null check lets this function be called with any arguments; the 5 is a count that
        // the base's own three breakpoints could not produce.
        if (actual != nullptr) *actual = 5;
        return quorix::QEDI_RET_CODE_7;
    }
    quorix::QEDIReturn_t read(unsigned id, quorix::QEDIBptRequest_t* made) {
        // Null pointers are recorded and not refused, so a test can see that the base passed them
        // on as they were.
        calls.push_back("read " + std::to_string(id) + (made == nullptr ? " null" : ""));
        return quorix::QEDI_RET_CODE_7;
    }
    quorix::QEDIReturn_t set(quorix::QEDIBptRequest_t* made, unsigned* id) {
        calls.push_back(std::string("set") + (made == nullptr || id == nullptr ? " null" : ""));
        return quorix::QEDI_RET_CODE_7;
    }
    quorix::QEDIReturn_t clear(unsigned id) {
        calls.push_back("clear " + std::to_string(id));
        return quorix::QEDI_RET_CODE_7;
    }
    quorix::QEDIReturn_t configure(unsigned id, quorix::QEDIBptConfigure_t configuration) {
        calls.push_back("configure " + std::to_string(id) + " " + std::to_string(configuration));
        return quorix::QEDI_RET_CODE_7;
    }
};

// Once bound, the component decides about ids and pointers: reading the unknown id 9 into a null
// pointer reaches it and returns its own code. The list is the exception, as the base checks its
// two pointers first. The fixture's breakpoints were set before the binding, so they are in the
// base's store and must stay there.
TEST_F(QEDIBreakpointManage, AComponentThatImplementsTheOperationsGetsThemUnchecked) {
    qedi_test::FakeComponentSide side(target.qedi);
    OwnBreakpoints component;
    auto& user = side.userImpl.connector;
    loom::bindBehaviour<&OwnBreakpoints::getList>(user.QEDIBptGetList, &component);
    loom::bindBehaviour<&OwnBreakpoints::read>(user.QEDIBptRead, &component);
    loom::bindBehaviour<&OwnBreakpoints::set>(user.QEDIBptSet, &component);
    loom::bindBehaviour<&OwnBreakpoints::clear>(user.QEDIBptClear, &component);
    loom::bindBehaviour<&OwnBreakpoints::configure>(user.QEDIBptConfigure, &component);

    quorix::QEDIBptDescription_t description;
    uint32_t actual = 0;
    EXPECT_EQ(target.qedi.QEDIBptGetList(1, 2, &actual, &description), quorix::QEDI_RET_CODE_7);
    EXPECT_EQ(actual, 5u);
    EXPECT_EQ(target.qedi.QEDIBptRead(9, nullptr), quorix::QEDI_RET_CODE_7);
    EXPECT_EQ(target.qedi.QEDIBptSet(nullptr, nullptr), quorix::QEDI_RET_CODE_7);
    EXPECT_EQ(target.qedi.QEDIBptClear(2), quorix::QEDI_RET_CODE_7);
    EXPECT_EQ(target.qedi.QEDIBptConfigure(9, 1), quorix::QEDI_RET_CODE_7);
    EXPECT_EQ(component.calls, (Lines{"list 1 2", "read 9 null", "set null", "clear 2", "configure 9 1"}));
    EXPECT_EQ(target.qedi.storedIds(), (Ids{2, 3, 1})) << "the base's store is untouched";
    EXPECT_EQ(target.qedi.QEDIBptGetList(0, 1, nullptr, &description), quorix::QEDI_RET_INVALID_ARGUMENT)
        << "the list's pointers are checked before the hand-over";
    EXPECT_EQ(component.calls.size(), 5u);
    fetchError(target.qedi);
    // A clear or configure answered by the component raises no refresh, while the base's own
    // versions raise one on success.
    EXPECT_EQ(newRefreshes(), Lines{});
}

}  // namespace
