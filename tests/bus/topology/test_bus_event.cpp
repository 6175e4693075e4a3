// The bus event channel: which handlers see an event, what reaches standard
// error, denied kinds, and the discovery sequence that runs once.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "bus/topology/bus_map.h"
#include "bus/topology/bus_process_objects.h"
#include "tests/bus/topology/bus_map_fixture.h"
#include "tests/bus/topology/fake_bus_components.h"

namespace bus_topology_test {
namespace {

using qfx::BusEvent;
using Map = qfx::BusMapSingleton;
using Events = std::vector<std::pair<BusEvent, std::string>>;

const BusEvent kUnknownKind = static_cast<BusEvent>(42);
// A handler given this set accepts whatever it is offered; one built without a set refuses
// everything but still records it.
const std::set<BusEvent> kEveryKind = {
    BusEvent::Discover, BusEvent::Discovered, BusEvent::Finalised,    BusEvent::ExitRequest,
    BusEvent::Error,    BusEvent::Warning,    BusEvent::RunDiscovery, BusEvent::RunDiscoveryOnce,
    kUnknownKind};

// Only what the action itself prints is returned. Google Test allows one capture of standard error
// at a time, so the action must not start another.
template <typename Action>
std::string standardErrorOf(Action action) {
    ::testing::internal::CaptureStderr();
    action();
    return ::testing::internal::GetCapturedStderr();
}

class BusEventTest : public BusMapTest {};

// With nobody to accept them, warnings and errors are printed as a prefix followed by the text, so
// a null text leaves just "ERROR: ". An exit request prints nothing and the process carries on.
TEST_F(BusEventTest, WithoutHandlersTextsGoToStandardErrorAndExitRequestsVanish) {
    EXPECT_EQ(standardErrorOf([] { Map::report(BusEvent::Warning, "low voltage\n"); }),
              "WARNING: low voltage\n");
    EXPECT_EQ(standardErrorOf([] { Map::report(BusEvent::Error, "broken\n"); }), "ERROR: broken\n");
    // An absent text is the empty text; the formats add no line end.
    EXPECT_EQ(standardErrorOf([] { Map::report(BusEvent::Error, nullptr); }), "ERROR: ");
    EXPECT_EQ(standardErrorOf([] { Map::report(BusEvent::ExitRequest, "stop\n"); }), "");
}

TEST_F(BusEventTest, TextsStopAtTheFirstAcceptingHandlerAndOtherKindsReachEveryHandler) {
    const struct {
        BusEvent kind;
        bool reachesEveryHandler;
    } cases[] = {
        {BusEvent::ExitRequest, false}, {BusEvent::Error, false},    {BusEvent::Warning, false},
        {BusEvent::Discover, true},     {BusEvent::Finalised, true}, {kUnknownKind, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Handlers are offered an event in the order they were built, so this order matters. A
        // warning passes the refusing one, stops at the accepting one and never gets to the last,
        // while a Discover event reaches all three.
        RecordingHandler refusing, accepting(kEveryKind), last(kEveryKind);
        const std::string printed = standardErrorOf([&] { Map::report(c.kind, "text\n"); });
        const Events offered = {{c.kind, "text\n"}};
        EXPECT_EQ(refusing.events, offered);
        EXPECT_EQ(accepting.events, offered);
        EXPECT_EQ(last.events, c.reachesEveryHandler ? offered : Events{});
        EXPECT_EQ(printed, "");
    }
}

// Refusing is not the same as not seeing: both handlers record the warning, and it is printed
// because neither accepted it.
TEST_F(BusEventTest, AWarningEveryHandlerRefusesIsPrintedAfterTheyAllSawIt) {
    RecordingHandler first, second;
    EXPECT_EQ(standardErrorOf([] { Map::report(BusEvent::Warning, "odd\n"); }), "WARNING: odd\n");
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 1u);
}

// A handler joins the list when built and leaves it when destroyed. A stale entry would make the
// next report call into a dead object. The null text arrives at the handler as an empty string.
TEST_F(BusEventTest, ADestroyedHandlerLeavesTheList) {
    { RecordingHandler gone; }
    RecordingHandler kept;
    Map::report(BusEvent::Discover, nullptr);
    EXPECT_EQ(Map::instance().handlers, std::vector<qfx::BusNode::Handler*>{&kept});
    EXPECT_EQ(kept.events, (Events{{BusEvent::Discover, ""}}));
}

TEST_F(BusEventTest, DeniedKindsAreNeverOfferedAndADeniedExitRequestBecomesAWarning) {
    RecordingHandler handler;
    Map::denyEvent(BusEvent::Error);
    EXPECT_EQ(standardErrorOf([] { Map::report(BusEvent::Error, "hidden\n"); }), "");
    EXPECT_TRUE(handler.events.empty());

    const std::string denied = "Simulation exit has been requested, but has been denied\n";
    Map::denyEvent(BusEvent::ExitRequest);
    EXPECT_EQ(standardErrorOf([] { Map::report(BusEvent::ExitRequest, "stop\n"); }), "WARNING: " + denied);
    // The handler sees only the substitute warning, neither the exit request nor its text "stop".
    // It refuses the warning, which is why the same text was also printed.
    EXPECT_EQ(handler.events, (Events{{BusEvent::Warning, denied}}));

    // The warning it becomes is itself subject to the denied set.
    Map::denyEvent(BusEvent::Warning);
    EXPECT_EQ(standardErrorOf([] { Map::report(BusEvent::ExitRequest, "stop\n"); }), "");
    EXPECT_EQ(handler.events.size(), 1u);
}

// Accepting an event does not cancel the step that belongs to it. The node has no link, so the
// finalise step removes it: the handler counts one listed node up to and including Discovered and
// none at Finalised.
TEST_F(BusEventTest, RunDiscoveryFinalisesAfterTheDiscoveredHandlersEvenWhenOneAccepts) {
    qfx::MasterBusNode unlinked;
    RecordingHandler handler(kEveryKind);
    std::vector<std::size_t> listedAt;
    // The callback runs while an event is being delivered, so it samples the map in the middle of
    // the sequence.
    handler.onEvent = [&](BusEvent) { listedAt.push_back(Map::numNodes()); };

    Map::report(BusEvent::RunDiscovery, nullptr);
    EXPECT_EQ(handler.events, (Events{{BusEvent::RunDiscovery, ""},
                                      {BusEvent::Discover, ""},
                                      {BusEvent::Discovered, ""},
                                      {BusEvent::Finalised, ""}}));
    EXPECT_EQ(listedAt, (std::vector<std::size_t>{1, 1, 1, 0}));
}

// The finalise step hangs on the Discovered event. Denying that event leaves the unlinked node
// listed, hence the count of 1, yet Finalised is still reported.
TEST_F(BusEventTest, ADeniedDiscoveredSkipsTheFinaliseStepButNotFinalised) {
    qfx::MasterBusNode unlinked;
    RecordingHandler handler;
    Map::denyEvent(BusEvent::Discovered);
    Map::report(BusEvent::RunDiscovery, nullptr);
    EXPECT_EQ(handler.kinds(),
              (std::vector<BusEvent>{BusEvent::RunDiscovery, BusEvent::Discover, BusEvent::Finalised}));
    EXPECT_EQ(Map::numNodes(), 1u);
}

TEST_F(BusEventTest, StartBusDiscoveryOnceRunsTheSequenceOnceUnderTheDiscoveryMutex) {
    RecordingHandler handler;
    // No lock result is -1, so this value would show that the callback never ran.
    int lockDuringDiscover = -1;
    handler.onEvent = [&](BusEvent kind) {
        // The caller already holds the mutex at this point. It is not recursive, so even the same
        // thread gets EBUSY.
        if (kind == BusEvent::Discover) lockDuringDiscover = tryLockMutex(qfx::busDiscoveryMutex());
    };

    Map::startBusDiscoveryOnce();
    Map::startBusDiscoveryOnce();
    // The second call is offered to the handlers but starts nothing.
    EXPECT_EQ(handler.kinds(),
              (std::vector<BusEvent>{BusEvent::RunDiscoveryOnce, BusEvent::RunDiscovery, BusEvent::Discover,
                                     BusEvent::Discovered, BusEvent::Finalised, BusEvent::RunDiscoveryOnce}));
    EXPECT_EQ(lockDuringDiscover, EBUSY);
    // Getting the lock proves that discovery released it. It has to be given back, since the mutex
    // is shared by the whole process and later tests take it too.
    ASSERT_EQ(tryLockMutex(qfx::busDiscoveryMutex()), 0);
    unlockMutex(qfx::busDiscoveryMutex());
}

}  // namespace
}  // namespace bus_topology_test
