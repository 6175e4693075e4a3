// The control scheme of a composite: fan-outs in child order past an
// unbound child, the children's shares of "configure", the debug set-up and
// the own map of debug interfaces, the properties and the debug-protocol
// behaviours.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/protocol/execution_ports.h"
#include "framework/protocol/loom_control_protocol.h"
#include "tests/framework/composite/composite_fixture.h"

namespace {

using composite_test::Log;
using composite_test::Pair;
using setup_test::TestAdapter;

// Drives a Pair through its control port as its controller would. Members are destroyed in reverse
// order: the control end goes first, then the pair, then the log its leaves write to, and the
// adapter maker last.
class CompositeControl : public ::testing::Test {
protected:
    CompositeControl() { control.connectTo(pair.findPort("$control")); }
    auto& drive() { return control.connector; }

    // Has to be in place before "configure", which creates the composite's own debug adapter.
    setup_test::ScopedTestAdapterMaker maker;
    Log log;
    Pair pair{{}, log};
    loom::LOOMControlProtocol control;
};

TEST_F(CompositeControl, FanOutsVisitBoundChildrenInOrder) {
    drive().init();
    drive().reset(3);
    drive().loadApplicationFile("image.elf");
    drive().step();
    drive().idle();
    drive().terminate();
    // Each call finishes its fan-out before the next begins, so the entries come in pairs, "a"
    // before "b", and "u" leaves no trace.
    EXPECT_EQ(log, (Log{"a:init", "b:init", "a:reset 3", "b:reset 3", "a:load image.elf", "b:load image.elf",
                        "a:step", "b:step", "a:idle", "b:idle", "a:terminate", "b:terminate"}));
}

// "idle" is a peer behaviour: a child calling its own first must neither
// reach its siblings nor set the order of the composite's fan-out.
TEST_F(CompositeControl, AChildsOwnIdleReachesOnlyItAndTheFanOutKeepsChildOrder) {
    // Leaf 2 is "b", the later of the bound children, so an order taken from the first caller
    // would put it ahead of "a" below.
    pair.leaves[2]->idleItself();
    EXPECT_EQ(log, (Log{"b:idle"}));
    log.clear();
    drive().idle();
    EXPECT_EQ(log, (Log{"a:idle", "b:idle"}));
}

// A composite child is passed by when nothing below it idles, and told when
// something does: its children are told in their order.
TEST(CompositeIdle, ReachesTheChildrenOfANestedCompositeInOrder) {
    class Outer : public loom::CompositeComponent {
    public:
        explicit Outer(Log& log)
            : CompositeComponent("top:outer", nullptr, {}, composite_test::kPairDescription) {
            // The leaves sit two levels below the control end, so "idle" has to pass through the
            // inner composite to reach them.
            addChild(new Pair({}, log), "pair");
        }
    };
    setup_test::ScopedTestAdapterMaker maker;
    Log log;
    Outer outer(log);
    loom::LOOMControlProtocol control;
    control.connectTo(outer.findPort("$control"));
    control.connector.idle();
    EXPECT_EQ(log, (Log{"a:idle", "b:idle"}));
}

TEST_F(CompositeControl, EachChildsQuitReachesTheCompositesController) {
    struct Receiver {
        int calls = 0;
        void quit() { ++calls; }
    } receiver;
    // Binds the controller's end after the fixture has connected it. "quit" travels upwards, from
    // a leaf through the composite to this receiver, so nothing is logged by the siblings.
    loom::bindBehaviour<&Receiver::quit>(control.connector.quit, &receiver);
    pair.leaves[0]->quit();
    pair.leaves[2]->quit();
    EXPECT_EQ(receiver.calls, 2);
    EXPECT_TRUE(log.empty());
}

TEST_F(CompositeControl, ConfigureHandsEachChildItsShare) {
    // The part before the first dot picks the child and the rest becomes its key: "b.c.d" reaches
    // "b" as "c.d". A key without a dot, one starting with a dot and one naming no child reach
    // neither bound leaf.
    drive().configure({{"a.x", "1"}, {"a", "2"}, {".a.y", "3"}, {"b.c.d", "4"}, {"z.e", "5"}, {"u.f", "6"}});
    EXPECT_EQ(log[0], "a:configure x=1");
    EXPECT_EQ(log[1], "b:configure c.d=4");
}

TEST_F(CompositeControl, ConfigureWithAnEmptyMapConfiguresEveryBoundChildEmpty) {
    // Children are configured even when there is no share for them; each gets an empty map.
    drive().configure({});
    EXPECT_EQ(log[0], "a:configure");
    EXPECT_EQ(log[1], "b:configure");
}

TEST_F(CompositeControl, TheOwnMapIsBuiltOnceAndCopiedWithoutReplacingTheCallersKeys) {
    drive().configure({});
    auto* adapter = dynamic_cast<TestAdapter*>(pair.debugInterface());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->typeName, "Pair");

    TestAdapter held("held", nullptr, nullptr);
    // The key the composite would use for itself is already taken by the caller's adapter, which
    // must survive while the children's keys are added beside it.
    loom::InterfaceMap map{{"top.pair", &held}};
    drive().populateQEDIMap(map, "top.");
    EXPECT_EQ(map, (loom::InterfaceMap{{"top.pair", &held},
                                       {"top.pair.a", &pair.leaves[0]->adapter()},
                                       {"top.pair.b", &pair.leaves[2]->adapter()}}));
    loom::InterfaceMap own;
    // With an empty prefix and an empty map the composite's own entry appears as "pair" and holds
    // its adapter.
    drive().populateQEDIMap(own, "");
    EXPECT_EQ(own.at("pair"), adapter);
    // The map was asked for twice, yet the leaf was asked to populate only once: later answers are
    // copied from the kept map.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:populate"), 1);
}

TEST_F(CompositeControl, TheAdapterListsTheParametersInAccessorOrder) {
    drive().configure({});
    auto* adapter = dynamic_cast<TestAdapter*>(pair.debugInterface());
    ASSERT_NE(adapter, nullptr);
    // One place more than there are parameters, so that a count of 4 is the real number and not
    // the limit.
    quorix::QEDIParameterInfo_t infos[5];
    uint32_t count = 0;
    ASSERT_EQ(adapter->QEDIGetParameters(0, 5, &count, infos), quorix::QEDI_RET_OK);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ((std::vector<uint32_t>{infos[0].id, infos[1].id, infos[2].id, infos[3].id}),
              (std::vector<uint32_t>{0x11, 0x13, 0x10, 0x12}));
    // Only "flag" is changeable while the simulation runs.
    EXPECT_EQ((std::vector<uint32_t>{infos[0].isRunTime, infos[1].isRunTime, infos[2].isRunTime,
                                     infos[3].isRunTime}),
              (std::vector<uint32_t>{0, 0, 1, 0}));

    quorix::QEDIParameterValue_t value;
    value.parameterId = 0x11;
    value.dataType = quorix::QEDI_PARAM_INT;
    // 101 is one above the maximum of "level" and is refused; -5 is its minimum and is accepted,
    // so the lower bound itself is allowed and the sign is kept.
    value.intValue = 101;
    quorix::QEDIFactoryErrorMessage_t error;
    EXPECT_NE(adapter->QEDISetParameters(1, &value, &error), quorix::QEDI_RET_OK);
    value.intValue = -5;
    EXPECT_EQ(adapter->QEDISetParameters(1, &value, &error), quorix::QEDI_RET_OK);
    // The accepted value must have arrived in the component's own parameter, not just in the
    // adapter.
    EXPECT_EQ(pair.integerParameter(composite_test::kLevel), -5);
}

TEST_F(CompositeControl, TerminateReleasesTheAdapterAndCanRunTwice) {
    // The leaves' adapters are TestAdapters too and already alive, so only the difference from
    // this number tells about the composite's own.
    const int before = TestAdapter::alive;
    drive().configure({});
    EXPECT_EQ(TestAdapter::alive, before + 1);
    drive().terminate();
    EXPECT_EQ(pair.debugInterface(), nullptr);
    EXPECT_EQ(TestAdapter::alive, before);
    // The adapter is already gone, but the call is still passed on to the children, which gives
    // the second "b:terminate".
    drive().terminate();
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:terminate"), 2);
}

TEST_F(CompositeControl, SerializeStateReachesTheChildrenUnderExtendedNames) {
    // Each child gets the given name with a dot and its own name added. The null interface does no
    // harm here, as the leaves ignore it.
    drive().serializeState("top.pair", nullptr);
    EXPECT_EQ(log, (Log{"a:serialize top.pair.a", "b:serialize top.pair.b"}));
}

TEST_F(CompositeControl, PropertiesAndEmptyAnswers) {
    const struct {
        const char* key;
        const char* value;
        quorix::QEDIReturn_t status;
    } cases[] = {{"component_name", "Pair", quorix::QEDI_RET_OK},
                 {"version", "unreleased", quorix::QEDI_RET_OK},
                 {"absent", "", quorix::QEDIReturn_t(1)}};
    for (const auto& c : cases) {
        EXPECT_EQ(drive().getProperty(c.key), c.value) << c.key;
        // Starts with other text, so an unknown key must actively empty the value as well as
        // return a status other than OK.
        std::string value = "stale";
        EXPECT_EQ(pair.debugProtocolPort().connector.GetProperty(c.key, value), c.status) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    EXPECT_EQ(drive().bypass("anything"), "");
    EXPECT_EQ(pair.controlPort().connector.callSimEngine("anything"), "");
}

TEST(CompositeDebugLoads, LoadedFilesAreRecordedOnceWithAnEmptyCommandLine) {
    setup_test::ScopedTestAdapterMaker maker;
    Log log;
    Pair pair({}, log, composite_test::kCorePairDescription);
    auto& debug = pair.debugProtocolPort().connector;
    debug.LoadApplicationFile("image.elf");
    debug.LoadApplicationFile("image.elf");
    // The entry already in the caller's map must be gone afterwards: the answer replaces the map
    // instead of adding to it.
    loom::TextMap files{{"other", "x"}};
    debug.GetApplicationsAndCommandLineParams(files);
    EXPECT_EQ(files, (loom::TextMap{{"image.elf", ""}}));
    // Recording the file once does not suppress the second load; the children are told both times.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:load image.elf"), 2);
}

// A composite with no component below it that runs software.
inline const loom::StaticProperty kShellProperties[] = {{"component_name", "Shell", 0},
                                                        {nullptr, nullptr, 0}};
// Null tables go with counts of 0: this composite has neither parameters nor an accessor order.
inline const loom::CompositeDescription kShellDescription = {"Shell", kShellProperties, nullptr, 0, nullptr,
                                                             0,       nullptr,          0};

// A composite around one Pair.
class Shell : public loom::CompositeComponent {
public:
    Shell(Log& log, const loom::CompositeDescription& pair)
        : CompositeComponent("top:shell", nullptr, {}, kShellDescription) {
        // The description given to the inner Pair decides whether something below the shell runs
        // software, as the shell's own properties do not say so.
        addChild(new Pair({}, log, pair), "pair");
        applyOwnParameters();
    }
};

TEST(CompositeDebugLoads, ALoadReachesTheChildrenOnlyWhenSomethingBelowRunsSoftware) {
    setup_test::ScopedTestAdapterMaker maker;
    // The same steps run with both kinds of Pair. Without software no file is recorded and no leaf
    // is told; with it, one file is recorded and "a" loads it once.
    for (const bool software : {false, true}) {
        Log log;
        Shell shell(log, software ? composite_test::kCorePairDescription : composite_test::kPairDescription);
        loom::LOOMControlProtocol control;
        control.connectTo(shell.findPort("$control"));
        control.connector.configure({});
        shell.debugProtocolPort().connector.LoadApplicationFile("image.elf");
        loom::TextMap files;
        shell.debugProtocolPort().connector.GetApplicationsAndCommandLineParams(files);
        EXPECT_EQ(files.size(), software ? 1u : 0u) << software;
        EXPECT_EQ(std::count(log.begin(), log.end(), "a:load image.elf"), software ? 1 : 0) << software;
    }
}

TEST_F(CompositeControl, PriorErrorsAfterInitAreReportedThroughMessage) {
    std::vector<std::pair<std::string, int>> messages;
    struct Receiver {
        std::vector<std::pair<std::string, int>>* to;
        void message(const std::string& text, int severity) { to->emplace_back(text, severity); }
    } receiver{&messages};
    // Must be bound before "reset", as this is where the composite's fatal message goes.
    loom::bindBehaviour<&Receiver::message>(control.connector.message, &receiver);
    // Comes before the errors are marked: without an earlier "init" the same "reset" ends the
    // process, as the last test shows.
    drive().init();
    pair.markPriorErrors();
    drive().reset(0);
    EXPECT_EQ(messages,
              (std::vector<std::pair<std::string, int>>{{"Shutting down due to prior errors.", -2}}));
    // The report does not cut the reset short; the last bound child is still reached.
    EXPECT_EQ(log.back(), "b:reset 0");
}

TEST_F(CompositeControl, AChildsReportPassesOnAsTheCompositesOwn) {
    std::vector<std::pair<std::string, int>> messages;
    struct Receiver {
        std::vector<std::pair<std::string, int>>* to;
        void message(const std::string& text, int severity) { to->emplace_back(text, severity); }
    } receiver{&messages};
    loom::bindBehaviour<&Receiver::message>(control.connector.message, &receiver);
    drive().init();
    composite_test::Leaf& child = *pair.leaves[2];
    // Ends the leaf's queueing, so that its report is sent on at once.
    child.flushMessagesSilently();
    child.reportMessage("from b", 0);
    // Text and severity arrive at the composite's controller unchanged, with no child name added.
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, int>>{{"from b", 0}}));
}

TEST(CompositeControlDeath, PriorErrorsBeforeInitEndTheProcess) {
    // Everything is built inside the statement, so it exists only in the process that dies. The
    // empty pattern accepts whatever is written to standard error; only the death itself is
    // checked.
    EXPECT_DEATH(
        {
            Log log;
            Pair pair({}, log);
            loom::LOOMControlProtocol control;
            control.connectTo(pair.findPort("$control"));
            pair.markPriorErrors();
            control.connector.reset(0);
        },
        "");
}

}  // namespace
