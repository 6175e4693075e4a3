// The process's Opal router in a simulation under the real export layer and
// controller: instances on the simulation thread answer an instance on
// another host thread while the simulation runs and while it is stopped, the
// deepest nesting the router allows fits the asynchronous thread's stack,
// instance 1 follows the controller, a run started stopped waits at time 0,
// and the run's end tells OPAL_SHUTDOWN_LEAVE's streams before the tree goes.
#include "rvx/framework/rvx_xsm_base.h"

#include "debug/core/basic_component_factory.h"
#include "framework/component/component_with_ports.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/sched/scheduler_callback.h"
#include "gen/rvx_simcontroller.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"
#include "rvx/framework/rvx_session.h"
#include "rvx/opal/rvx_opal_global.h"
#include "rvx/rvx_layer.h"
#include "tests/rvx/opal/router_test_support.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>
#include <systemc>

#include <alloca.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rvx_opal_test;

// A top without activity of its own.
class QuietTop : public loom::ComponentWithPorts {
public:
    QuietTop() : loom::ComponentWithPorts("top") { publishSlavePort("$control", &control_); }

private:
    loom::LOOMControlProtocol control_;
};

class QuietFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return new QuietTop();
    }
};

// The program's top module in small: once the router exists, `build` makes
// the instances of the simulation thread; a heartbeat keeps the simulation
// from running out of activity.
class TopModule : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    TopModule(const sc_core::sc_module_name& name, std::function<void()> build)
        : sc_core::sc_module(name),
          rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()), new QuietFactory()),
          build_(std::move(build)) {
        sc_core::sc_spawn([] {
            for (;;) sc_core::wait(1, sc_core::SC_US);
        });
    }

    void before_end_of_elaboration() override {
        rvx::rvx_xsm_base::before_end_of_elaboration();
        build_();
    }
    void end_of_elaboration() override { rvx::rvx_module_base::end_of_elaboration(); }
    void start_of_simulation() override { rvx::rvx_xsm_base::start_of_simulation(); }
    void end_of_simulation() override { rvx::rvx_module_base::end_of_simulation(); }

private:
    std::function<void()> build_;
};

// Waits (generously) until `reached` holds.
bool awaitController(const std::function<bool()>& reached) {
    return zrk_test::waitWithin(reached, std::chrono::seconds(30));
}

// Until the controller reports the wanted run state (stopped also before
// the run has begun).
bool awaitRunning(rvx::rvx_simcontroller* controller, bool running) {
    return awaitController([&] { return controller->status() == running; });
}

// Until the controller holds the simulation stopped.
bool awaitHeld(rvx::rvx_simcontroller* controller) {
    return awaitController([&] { return controller->state() == rvx::rvx_simcontroller::kStopped; });
}

class OpalSimulation : public ::testing::Test {
protected:
    OpalSimulation() { rvx::rvx_initialize("ZRK_OPAL_SIM", controller); }

    // Simulates until `debugger`, on another host thread, shuts the run
    // down; `build` runs on the simulation thread once the router exists.
    // `after` runs on this thread once the run has ended, before the
    // instances are destroyed.
    void simulate(const std::function<void()>& build, const std::function<void()>& debugger,
                  const std::function<void()>& after = {}) {
        auto* module = new TopModule("ZRK_OPAL_SIM", build);
        std::thread acting = opal_instance_test::programThread([&] {
            debugger();
            controller->shutdown();
        });
        sc_core::sc_start();
        acting.join();
        if (after) after();
        instances.clear();
        delete module;
    }
    TestInstance& addInstance(const std::string& name) {
        instances.push_back(std::make_unique<TestInstance>(rvx::rvx_get_opal_router(), name));
        return *instances.back();
    }
    // Where a delivery runs: the host thread's kind and the SystemC process.
    std::string place() const {
        const char* process = sc_core::sc_get_current_process_handle().name();
        return std::string(std::this_thread::get_id() == simulationThread ? "simulation thread "
                                                                          : "other thread ") +
               (process ? process : "(none)");
    }

    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    const std::thread::id simulationThread = std::this_thread::get_id();
    std::vector<std::unique_ptr<TestInstance>> instances;
};

const char kAsyncPlace[] = "simulation thread ZRK_OPAL_SIM.rvx__async_thread";

TEST_F(OpalSimulation, AnotherThreadsRequestsReachASimulationThreadInstanceRunningAndStopped) {
    std::vector<std::string> places;
    uint64_t where = 0;
    std::vector<uint64_t> answers;
    simulate(
        [&] {
            TestInstance& sim = addInstance("test.sim");
            where = sim.getInstId();
            sim.offer("where", [&, this](OpalReceivedRequest& request) {
                places.push_back(place());
                sim.answer(request, places.size());
            });
        },
        [&] {
            ASSERT_TRUE(awaitRunning(controller, true));
            TestInstance debugger(rvx::rvx_get_opal_router(), "test.debugger");
            answers.push_back(debugger.call(where, "where"));
            controller->stop();
            ASSERT_TRUE(awaitRunning(controller, false));
            answers.push_back(debugger.call(where, "where"));
        });
    EXPECT_EQ(answers, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(places, (std::vector<std::string>{kAsyncPlace, kAsyncPlace}));
}

// The stack the deepest allowed delivery takes is measured by painting: the
// first delivery fills far below itself with a pattern, the chain runs, and
// the lowest byte it overwrote marks its depth.
constexpr size_t kPaintBytes = 768 * 1024;
constexpr unsigned char kPaint = 0xA5;

__attribute__((noinline)) uintptr_t paintBelow() {
    auto* area = static_cast<unsigned char*>(alloca(kPaintBytes));
    std::memset(area, kPaint, kPaintBytes);
    asm volatile("" : : "r"(area) : "memory");
    return reinterpret_cast<uintptr_t>(area);
}

// Deliberately reads below the stack pointer (this test never runs under the
// sanitizers).
__attribute__((noinline)) uintptr_t lowestOverwritten(uintptr_t painted) {
    const volatile unsigned char* bytes = reinterpret_cast<const volatile unsigned char*>(painted);
    size_t i = 0;
    while (i < kPaintBytes && bytes[i] == kPaint) ++i;
    return painted + i;
}

// Notes the frame address of a scheduler callback: near the entry of the
// asynchronous thread that runs it.
class EntryProbe : public loom::v1_scheduler::SchedulerCallback {
public:
    const char* getName() override { return "EntryProbe"; }
    void schedulerCallback() override {
        frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        ran = true;
    }
    uintptr_t frame = 0;
    std::atomic<bool> ran{false};
};

TEST_F(OpalSimulation, TheDeepestNestingFitsTheAsynchronousThreadsStack) {
    constexpr uint64_t kTopN = rvx::OpalRouter::kMaxNesting - 1;
    const std::string deepText = std::string(opal::r0main::OpalJsonParser::kMaxNesting, '[') +
                                 std::string(opal::r0main::OpalJsonParser::kMaxNesting, ']');
    EntryProbe probe;
    uintptr_t painted = 0, lowest = 0;
    size_t printedLength = 0;
    std::string firstPlace;
    uint64_t a = 0;
    simulate(
        [&] {
            TestInstance& first = addInstance("test.A");
            TestInstance& second = addInstance("test.B");
            a = first.getInstId();
            for (const auto& pair : {std::pair{&first, &second}, std::pair{&second, &first}}) {
                TestInstance* self = pair.first;
                TestInstance* other = pair.second;
                self->offer("nest", [&, this, self, other](OpalReceivedRequest& request) {
                    const uint64_t n = TestInstance::argN(request);
                    if (n == kTopN) {
                        firstPlace = place();
                        painted = paintBelow();
                    }
                    if (n > 0) {
                        self->answer(request, self->call(other->getInstId(), "nest", n - 1) + 1);
                    } else {
                        opal::r0main::OpalWordJsonWriter parsed;
                        opal::r0main::OpalJsonParser().parseInto(deepText, parsed);
                        std::ostringstream printed;
                        const uint64_t* position = parsed.data();
                        opal::r0main::printJsonCompact(position, parsed.data() + parsed.size(), printed, 0);
                        printedLength = printed.str().size();
                        self->answer(request, 1);
                    }
                    if (n == kTopN) lowest = lowestOverwritten(painted);
                });
            }
        },
        [&] {
            ASSERT_TRUE(awaitRunning(controller, true));
            TestInstance debugger(rvx::rvx_get_opal_router(), "test.debugger");
            rvx::rvx_get_curr_scheduler_mapping()->addCallback(&probe);
            zrk_test::awaitOrEnd([&] { return probe.ran.load(); }, std::chrono::seconds(60),
                                 "the probe never ran");
            EXPECT_EQ(debugger.call(a, "nest", kTopN), rvx::OpalRouter::kMaxNesting);
        });
    EXPECT_EQ(firstPlace, kAsyncPlace);
    EXPECT_EQ(printedLength, deepText.size());
    ASSERT_GT(lowest, painted) << "the chain ran past the painted area";
    const uintptr_t used = probe.frame - lowest;
    std::printf(
        "Deepest Opal delivery (%u nested, %u-level JSON): %zu bytes of the asynchronous thread's stack "
        "(%s 256 KiB)\n",
        rvx::OpalRouter::kMaxNesting, opal::r0main::OpalJsonParser::kMaxNesting, static_cast<size_t>(used),
        used < 256 * 1024 ? "within" : "beyond");
    EXPECT_LT(used, (1u << 20) - 64 * 1024);
}

// Calls of a debugger instance with any arguments, and the event callbacks
// it counts.
class Debugger : public TestInstance {
public:
    using Args = std::function<void(opal::r0main::OpalWordJsonObjectWriter&)>;

    explicit Debugger(const std::string& name) : TestInstance(rvx::rvx_get_opal_router(), name) {}

    std::map<std::string, opal::r0main::OpalValue> callForObject(uint64_t target, const std::string& method) {
        std::map<std::string, opal::r0main::OpalValue> result;
        OpalOutgoingRequest request;
        send(request, target, method, {});
        request.result.readObjectToMap(result);
        return result;
    }
    void callForNull(uint64_t target, const std::string& method) {
        OpalOutgoingRequest request;
        send(request, target, method, {});
    }
    // A stream of the source evSrcId at target calling ecFunc here; its
    // events' fields are kept in order.
    void subscribe(uint64_t target, uint64_t evSrcId, const std::string& ecFunc) {
        offer(ecFunc, [this, ecFunc](OpalReceivedRequest& request) {
            std::map<std::string, opal::r0main::OpalValue> fields;
            request.getArgMap(kFieldsKey, fields);
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.push_back({ecFunc, fields});
            if (!request.isNotification()) answer(request, 0);
        });
        OpalOutgoingRequest request;
        send(request, target, "eventStream_create", [&](opal::r0main::OpalWordJsonObjectWriter& args) {
            args.addU64(kEvSrcIdKey, evSrcId);
            args.addU64(kEcInstIdKey, getInstId());
            args.addString(kEcFuncKey, ecFunc);
        });
    }
    // Delivers on this thread until count events arrived (at most 30 s of
    // the process's time).
    bool awaitEvents(size_t count) {
        zrk_test::ProcessClock clock;
        while (clock.seconds() < 30) {
            processPendingMessages();
            std::lock_guard<std::mutex> lock(eventsMutex);
            if (events.size() >= count) return true;
        }
        return false;
    }

    struct Event {
        std::string ecFunc;
        std::map<std::string, opal::r0main::OpalValue> fields;
    };
    std::mutex eventsMutex;
    std::vector<Event> events;

private:
    static constexpr opal::r0main::OpalPreEncodedKey kFieldsKey{"fields"};
    static constexpr opal::r0main::OpalPreEncodedKey kEvSrcIdKey{"evSrcId"};
    static constexpr opal::r0main::OpalPreEncodedKey kEcInstIdKey{"ecInstId"};
    static constexpr opal::r0main::OpalPreEncodedKey kEcFuncKey{"ecFunc"};

    void send(OpalOutgoingRequest& request, uint64_t target, const std::string& method, const Args& args) {
        request.beginRequest(method, target);
        if (args) args(request.getParams());
        throwingCaller.sendRequest(request);
    }
};

constexpr uint64_t kTimeInstance = 1;

bool runningOf(const Debugger::Event& event) {
    return event.fields.at("RUNNING").toBool();
}

// The simulated time in ticks, as a debugger asks it.
uint64_t ticksOf(Debugger& debugger) {
    return debugger.callForObject(kTimeInstance, "simulationTime_get").at("ticks").toU64();
}

TEST_F(OpalSimulation, SimulationTimeFollowsTheControllerAndTellsItsStreams) {
    std::vector<std::map<std::string, opal::r0main::OpalValue>> times;
    std::vector<bool> changes;
    simulate(
        [] {},
        [&] {
            ASSERT_TRUE(awaitRunning(controller, true));
            Debugger debugger("test.debugger");
            debugger.subscribe(kTimeInstance, 0, "ec_time");
            debugger.callForNull(kTimeInstance, "simulationTime_stop");
            ASSERT_TRUE(debugger.awaitEvents(1));
            times.push_back(debugger.callForObject(kTimeInstance, "simulationTime_get"));
            debugger.callForNull(kTimeInstance, "simulationTime_run");
            ASSERT_TRUE(debugger.awaitEvents(2));
            // Time moves while it runs.
            ASSERT_TRUE(zrk_test::waitWithin([&] { return ticksOf(debugger) > times[0].at("ticks").toU64(); },
                                             std::chrono::seconds(30)))
                << "simulated time did not move while running";
            times.push_back(debugger.callForObject(kTimeInstance, "simulationTime_get"));
            for (const Debugger::Event& event : debugger.events) changes.push_back(runningOf(event));
        });
    ASSERT_EQ(times.size(), 2u);
    EXPECT_FALSE(times[0].at("running").toBool());
    EXPECT_TRUE(times[1].at("running").toBool());
    EXPECT_EQ(times[0].at("tickHz").toU64(), 1000000000000u);  // the default resolution of 1 ps
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST_F(OpalSimulation, ARunStartedStoppedWaitsAtTimeZeroUntilADebuggerRunsIt) {
    rvx::rvx_get_session().debug_start_stopped = true;
    Debugger* watcher = nullptr;
    std::vector<std::map<std::string, opal::r0main::OpalValue>> times;
    std::vector<bool> changes;
    simulate(
        [&] {
            // Listens from before the run begins.
            instances.push_back(std::make_unique<Debugger>("test.watcher"));
            watcher = static_cast<Debugger*>(instances.back().get());
            watcher->subscribe(kTimeInstance, 0, "ec_time");
        },
        [&] {
            ASSERT_TRUE(awaitHeld(controller));
            Debugger debugger("test.debugger");
            times.push_back(debugger.callForObject(kTimeInstance, "simulationTime_get"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            times.push_back(debugger.callForObject(kTimeInstance, "simulationTime_get"));
            debugger.callForNull(kTimeInstance, "simulationTime_run");
            ASSERT_TRUE(awaitRunning(controller, true));
            ASSERT_TRUE(
                zrk_test::waitWithin([&] { return ticksOf(debugger) != 0; }, std::chrono::seconds(30)))
                << "simulated time did not move once run";
        },
        [&] {
            for (const Debugger::Event& event : watcher->events) changes.push_back(runningOf(event));
        });
    ASSERT_EQ(times.size(), 2u);
    for (const auto& time : times) {
        EXPECT_EQ(time.at("ticks").toU64(), 0u);
        EXPECT_FALSE(time.at("running").toBool());
    }
    // It ran once, when the debugger ran it, and stopped at the run's end.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(OpalSimulation, TheRunsEndTellsShutdownLeaveAfterTheLastStopBeforeTheTreeGoes) {
    Debugger* watcher = nullptr;
    std::vector<std::string> seen;
    simulate(
        [&] {
            instances.push_back(std::make_unique<Debugger>("test.watcher"));
            watcher = static_cast<Debugger*>(instances.back().get());
            watcher->subscribe(kTimeInstance, 0, "ec_time");
            watcher->subscribe(0, 0, "ec_leave");  // OPAL_SHUTDOWN_LEAVE
        },
        [&] { ASSERT_TRUE(awaitRunning(controller, true)); },
        [&] {
            for (const Debugger::Event& event : watcher->events)
                seen.push_back(event.ecFunc +
                               (event.ecFunc == "ec_time" ? runningOf(event) ? " 1" : " 0" : ""));
        });
    // Received on the simulation thread when the run ended.
    EXPECT_EQ(seen, (std::vector<std::string>{"ec_time 1", "ec_time 0", "ec_leave"}));
}

TEST_F(OpalSimulation, InstancesLeaveByShutdownAndAreNotReachedOnceDestroyed) {
    TestInstance* leaver = nullptr;
    uint64_t leaverId = 0;
    int calls = 0;
    bool registeredAfterTheRun = true;
    std::vector<Words> answers;
    simulate(
        [&] {
            leaver = &addInstance("test.leaver");
            leaverId = leaver->getInstId();
            leaver->offer("f", [&](OpalReceivedRequest& request) {
                ++calls;
                leaver->answer(request, 0);
            });
        },
        [&] { ASSERT_TRUE(awaitRunning(controller, true)); },
        [&] {
            registeredAfterTheRun = leaver->isRegistered();
            instances.clear();  // leaves without a word to the registry
            rvx::OpalRouter& router = rvx::rvx_get_opal_router();
            CapturingChannel capture(router, 5000);
            const Words request = opal_instance_test::messageWords(
                "{jsonrpc:'2.0',id:0x138800000001,method:'f',params:{instId:" + std::to_string(leaverId) +
                "}}");
            router.getSendInterface()->opalHandleMessage(request.data());
            router.processPendingMessages(false);
            answers = capture.sink.messages;
        });
    EXPECT_FALSE(registeredAfterTheRun);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(readErrorAnswer(answers[0]),
              (ErrorAnswer{opal::r0main::E_unknown_instance_id, "Unknown instance id"}));
}

}  // namespace
