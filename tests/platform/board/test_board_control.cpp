// The board's own side over test-double children: the four route filters,
// the reset inputs (queued behind the call that asked for them), its 33
// published ports and the port-only class that mirrors them.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <iterator>
#include <string>
#include <vector>

#include "bus/protocol/bus_protocols.h"
#include "debug/core/factory_handle.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/board/board_children.h"
#include "tests/platform/tabled_ports.h"
#include "platform/board/board_factory.h"
#include "platform/board/board_port_only.h"
#include "platform/board/board_ports.h"
#include "tests/support/fake_scheduler.h"
#include "tests/platform/board/board_fixture.h"

namespace {

using namespace board_test;
namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
namespace board = gen::board;
using gen::QFXBusRouterControl_45;
using gen::Signal_45;

// Answer the table expects from the filter at kTaviDualTimerFilterPort for platform types 0, 1 and
// 2. All 32 bits are set, so it cannot be mistaken for the answers 0 and 1 expected everywhere
// else.
constexpr uint32_t kNoRoute = 0xFFFFFFFFu;

// Connects a fresh router control to one port row and calls the filter through that connection, so
// the answer comes by way of the published port and not from a direct call into the board. Only
// the row and the page vary; the null first argument and the final true are fixed.
uint32_t askRoute(Component__ZRK_TQB2_UVO& b, size_t row, unsigned long page) {
    QFXBusRouterControl_45 router;
    router.connectTo(b.port(row));
    return router.connector.filter(nullptr, page, true);
}

// One board configuration, one page and the four answers expected for it. The rows fit a
// psramTarnss limit of 0x81000000 plus the size: with 0x02000000 that is 0x83000000, so page
// 0x82FFF000 gives 0 and page 0x83000000 gives 1. Page 0 also gives 0, so nothing is cut off at
// the lower end. psramTqb2 is 0 just for type 0 with a non-zero size.
struct RouteCase {
    const char* platformType;
    const char* extraPsramSize;
    unsigned long page;
    uint32_t platform;
    uint32_t psramTqb2;
    uint32_t psramTarnss;
    uint32_t taviDualTimer;
};

// clang-format off
const RouteCase kRouteCases[] = {
    {"0", "0x02000000", 0x90000000, 0, 0, 1, kNoRoute},
    {"1", "0x02000000", 0x82FFF000, 1, 1, 0, kNoRoute},
    {"1", "0x02000000", 0x83000000, 1, 1, 1, kNoRoute},
    {"2", "0x02000000", 0x81000000, 1, 1, 0, kNoRoute},
    {"3", "0x02000000", 0x00000000, 1, 1, 0, 0},
    {"0", "0",          0x81000000, 0, 1, 1, kNoRoute},
    {"3", "0",          0x81000000, 1, 1, 1, 0},
    // The end of the largest window wraps to 0xE0000000.
    {"1", "0x5F000000", 0xDFFFF000, 1, 1, 0, kNoRoute},
    {"1", "0x5F000000", 0xE0000000, 1, 1, 1, kNoRoute},
};
// clang-format on

TEST(BoardRoutes, EachFilterAnswersFromThePlatformTypeTheSizeAndThePage) {
    // A new board for each row keeps one row's settings from reaching the next. The trace
    // identifies the failing row, with its page printed in decimal.
    for (const RouteCase& c : kRouteCases) {
        SCOPED_TRACE(std::string("type ") + c.platformType + ", size " + c.extraPsramSize + ", page " +
                     std::to_string(c.page));
        auto b = makeBoard({{"platform_type", c.platformType}, {"extra_psram_size", c.extraPsramSize}});
        EXPECT_EQ(askRoute(*b, board::kPlatformTypeFilterPort, c.page), c.platform);
        EXPECT_EQ(askRoute(*b, board::kExtraPsramTqb2FilterPort, c.page), c.psramTqb2);
        EXPECT_EQ(askRoute(*b, board::kExtraPsramTarnssFilterPort, c.page), c.psramTarnss);
        EXPECT_EQ(askRoute(*b, board::kTaviDualTimerFilterPort, c.page), c.taviDualTimer);
    }
}

// Uses one board throughout, so each answer depends on the writes before it. The type starts at 1,
// for which the last filter has no route; an answer of 0 therefore proves that the written 3
// arrived.
TEST(BoardRoutes, TheFiltersSeeAWrittenValueAtTheNextAccessAndNotARefusedOne) {
    auto b = makeBoard({{"platform_type", "1"}});
    const uint64_t tavi = 3;
    ASSERT_EQ(b->parameter_write_func(0x1000005C, &tavi), 0u);
    EXPECT_EQ(askRoute(*b, board::kTaviDualTimerFilterPort, 0), 0u);
    const uint64_t refused = 5;
    // A refused write returns non-zero and must leave the earlier 3 in force, so the same question
    // gets the same answer again.
    EXPECT_NE(b->parameter_write_func(0x1000005C, &refused), 0u);
    EXPECT_EQ(askRoute(*b, board::kTaviDualTimerFilterPort, 0), 0u);
    const uint64_t size = 0x01000000;
    ASSERT_EQ(b->parameter_write_func(0x1000005D, &size), 0u);
    // The new size moves the limit to 0x81000000 + 0x01000000 = 0x82000000: the page just below it
    // answers 0, the page on it answers 1.
    EXPECT_EQ(askRoute(*b, board::kExtraPsramTarnssFilterPort, 0x81FFF000), 0u);
    EXPECT_EQ(askRoute(*b, board::kExtraPsramTarnssFilterPort, 0x82000000), 1u);
}

// Drives whatever the signal is connected to, as a peer component would.
void send(Signal_45& source, loom::SignalState state) {
    source.connector.setValue(state);
}

using Log = std::vector<std::string>;

// A child whose reset output drives the board's po_reset and that asks for
// the reset from inside its own call, then looks at what happened so far.
struct ResettingChild {
    // The port has to be connected before ownCall, which drives it at once.
    explicit ResettingChild(loom::Port* poReset) { out.connectTo(poReset); }
    // Requests one reset per pass, then samples the log before returning. That sample tells a
    // queued reset, not yet visible here, from one that ran inside setValue. The parameter counts
    // asserted states, whose numeric value is 0.
    void ownCall(int zeros) {
        for (int i = 0; i < zeros; ++i) send(out, loom::SignalState::Asserted);
        resetsSeenInsideTheCall = resets().size();
    }
    Signal_45 out;
    size_t resetsSeenInsideTheCall = 0;
};

TEST(BoardResets, AResetAskedForInsideACallRunsAfterItOncePerRequest) {
    // The scheduler is created before the board that receives its context, so it is also destroyed
    // after it.
    zrk_test::FakeScheduler scheduler;
    auto b = makeBoard({}, kRecordingTypes, zrk_test::FakeScheduler::context());
    ResettingChild child(b->findPort("po_reset"));
    child.ownCall(2);
    EXPECT_EQ(child.resetsSeenInsideTheCall, 0u);
    // Advancing by zero lets the queued resets run without moving time on.
    scheduler.advance(0);
    // Two requests give two full rounds over the children, neither merged nor interleaved. The
    // entry at kChildCount is thus the first child again, opening the second round. The size is
    // asserted first because the lines below index into the log.
    ASSERT_EQ(resets().size(), 2 * board::kChildCount);
    EXPECT_EQ(resets().front(), "top.zrk_tqb2:tqb2_uvo_dmac 0");
    EXPECT_EQ(resets()[board::kChildCount - 1], "top.zrk_tqb2:signal_router 0");
    EXPECT_EQ(resets()[board::kChildCount], "top.zrk_tqb2:tqb2_uvo_dmac 0");
}

TEST(BoardResets, AWarmResetResetsAtLevelOneAndAReleasedStateResetsNothing) {
    zrk_test::FakeScheduler scheduler;
    auto b = makeBoard({}, kRecordingTypes, zrk_test::FakeScheduler::context());
    Signal_45 po;
    po.connectTo(b->findPort("po_reset"));
    Signal_45 warm;
    warm.connectTo(b->findPort("warm_reset"));
    // Both inputs are released first and the queue is run, so a reset wrongly queued by a release
    // would show up before the real requests are made.
    send(po, loom::SignalState::Released);
    send(warm, loom::SignalState::Released);
    scheduler.advance(0);
    EXPECT_TRUE(resets().empty());
    // The warm reset is asked for first and must also run first: its whole round carries level 1,
    // then the po_reset round carries level 0. The stronger request does not replace the weaker
    // one.
    send(warm, loom::SignalState::Asserted);
    send(po, loom::SignalState::Asserted);
    scheduler.advance(0);
    ASSERT_EQ(resets().size(), 2 * board::kChildCount);
    EXPECT_EQ(resets()[0], "top.zrk_tqb2:tqb2_uvo_dmac 1");
    EXPECT_EQ(resets()[board::kChildCount], "top.zrk_tqb2:tqb2_uvo_dmac 0");
}

// No scheduler context is passed, so there is nowhere to queue the reset. One full round is
// already in the log when the child looks, still inside its own call.
TEST(BoardResets, WithoutASchedulerTheResetRunsAtOnce) {
    auto b = makeBoard();
    ResettingChild child(b->findPort("po_reset"));
    child.ownCall(1);
    EXPECT_EQ(child.resetsSeenInsideTheCall, board::kChildCount);
}

// The board's ports as its description lists them, in order: name, elements
// (0 for a single port) and whether it is an input.
// clang-format off
const platform_test::TabledPort kTabledPorts[] = {
    {"qfxbus", 0, true}, {"master_clock", 0, true}, {"IRQ0", 128, false}, {"IRQ1", 128, false},
    {"NMI", 0, false}, {"ticks", 0, true}, {"dbgen_out", 0, false}, {"niden_out", 0, false},
    {"spiden_out", 0, false}, {"spniden_out", 0, false}, {"cpuwait_out", 2, false}, {"wicenable_out", 2, false},
    {"warm_reset_out", 0, false}, {"po_reset_out", 0, false}, {"warm_reset_pulsed", 0, false},
    {"po_reset_pulsed", 2, false}, {"initsvtor", 2, false}, {"lockup", 2, true}, {"sysresetreq", 2, true},
    {"external_warm_reset_request", 0, true}, {"sleeping", 2, true}, {"vsocket_m", 0, false},
    {"vsi_intr", 8, false}, {"vsi_m", 8, false}, {"po_reset", 0, true}, {"warm_reset", 0, true},
    {"idau", 0, false}, {"idau_invalidate_region", 0, true}, {"cpu_halt_test", 0, false},
    {"filter_platform_type", 0, true}, {"filter_extra_psram_tqb2", 0, true}, {"filter_extra_psram_tarnss", 0, true},
    {"filter_tavi_dualtimer", 0, true},
};
// clang-format on

TEST(BoardPorts, EveryPortObjectIsPublishedUnderItsNameAndIndex) {
    auto b = makeBoard();
    // The expected 308 counts port objects, a single port as one: 22 singles, 256 for the two IRQ
    // arrays, 14 for the seven arrays of two and 16 for the two arrays of eight.
    EXPECT_EQ(platform_test::expectTabledPorts(*b, board::kPortRows, std::size(board::kPortRows),
                                               kTabledPorts, std::size(kTabledPorts)),
              308u);
}

TEST(BoardPorts, TheInputsAreServedByTheBoardAndTheOutputsCallOut) {
    const char* const inputs[] = {"qfxbus",
                                  "master_clock",
                                  "ticks",
                                  "lockup",
                                  "sysresetreq",
                                  "external_warm_reset_request",
                                  "sleeping",
                                  "po_reset",
                                  "warm_reset",
                                  "idau_invalidate_region",
                                  "filter_platform_type",
                                  "filter_extra_psram_tqb2",
                                  "filter_extra_psram_tarnss",
                                  "filter_tavi_dualtimer"};
    for (const loom::CompositePortRow& row : board::kPortRows) {
        // Names are compared as strings, since comparing the pointers would test addresses.
        const bool input = std::find_if(std::begin(inputs), std::end(inputs), [&](const char* name) {
                               return std::string(name) == row.name;
                           }) != std::end(inputs);
        // Checks both directions: a listed name must have the slave role, and a row that is not
        // listed must not have it.
        EXPECT_EQ(row.role == loom::CompositePortRole::kSlave, input) << row.name;
    }
}

// Keeps each received state as a number, so that a test can compare the whole sequence and notice
// a repeated call.
struct SignalLog {
    void received(loom::SignalState state) { states.push_back(static_cast<int>(state)); }
    std::vector<int> states;
};

TEST(BoardPortOnly, AnOutputOfTheBoardReachesAPeerOfTheWrapperAndInputsReachTheBoard) {
    loom::FactoryHandle factory(new gen::ZRK_TQB2_UVO_ComponentFactoryClass<kRecordingTypes>);
    gen::MT::Component__ZRK_TQB2_UVO wrapper(factory.get(), loom::WrapperOptions{1, {}}, "zrk_tqb2",
                                             "top:zrk_tqb2", nullptr, {{"platform_type", "3"}});
    ASSERT_NE(wrapper.component(), nullptr);
    const size_t irq0 = 2;
    // Guards the literal row number: if the port table is reordered, the test stops here and does
    // not drive some other port.
    ASSERT_STREQ(board::kPortRows[irq0].name, "IRQ0");
    SignalLog log;
    Signal_45 peer;
    loom::bindBehaviour<&SignalLog::received>(peer.connector.setValue, &log);
    peer.connectTo(wrapper.port(irq0, 5));
    // Drives the board's own port object while the peer is connected to the wrapper's element of
    // the same row and index. A single 0, the value of Asserted, shows that the signal crossed
    // exactly once.
    static_cast<Signal_45*>(wrapper.component()->port(irq0, 5))
        ->connector.setValue(loom::SignalState::Asserted);
    EXPECT_EQ(log.states, (std::vector<int>{0}));

    QFXBusRouterControl_45 router;
    // The opposite direction: the question enters at the wrapper's port. Type 3 was given to the
    // wrapper's constructor, so the answer 0 also shows that the setting reached the board.
    router.connectTo(wrapper.port(board::kTaviDualTimerFilterPort));
    EXPECT_EQ(router.connector.filter(nullptr, 0, false), 0u);
}

TEST(BoardPortOnly, WithoutABoardToWrapConstructionStops) {
    loom::FactoryHandle factory(new gen::ZRK_TQB2_UVO_ComponentFactoryClass<kRecordingTypes>);
    try {
        gen::MT::Component__ZRK_TQB2_UVO wrapper(factory.get(), loom::WrapperOptions{0, {}}, "zrk_tqb2",
                                                 "top:zrk_tqb2", nullptr, {});
        // Reached only if the constructor returns. The message checked below carries the path
        // argument, "top:zrk_tqb2", and not the shorter instance name.
        FAIL() << "a wrapper without a board was built";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "MT::Component__ZRK_TQB2_UVO 'top:zrk_tqb2': no component to wrap");
    }
}

}  // namespace
