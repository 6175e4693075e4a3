// The one component of the add-ons' test program: a scheduler thread that
// counts simulated periods into its state, and an Opal instance
// "component.testbed" whose add-ons show that state to debuggers.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/sched/scheduler_interface.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_source.h"
#include "framework/schedaccess/component_with_scheduler_access.h"
#include "opal/breakpoint/opal_instance_breakpoint.h"
#include "opal/builder/opal_instance_builder.h"
#include "opal/events/opal_event_stream_set.h"
#include "opal/events/opal_instance_event.h"
#include "opal/instance/opal_instance.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"
#include "opal/control/opal_instance_semihosting.h"
#include "opal/services/opal_instance_resource.h"

namespace opal_testbed {

// What the thread changes and the add-ons read and write.
struct TestbedState {
    static constexpr size_t kRamBytes = size_t{4} << 20;
    static constexpr size_t kCountOffset = 0x100;
    static constexpr uint64_t kPcBase = 0x1000;

    uint64_t count = 0;  // 32 bits
    uint64_t ctrl = 0;   // 32 bits
    uint64_t pc = kPcBase;
    uint64_t periodNs = 1000;
    uint64_t result = 0;  // 64 bits: the last semihosting call's answer
    std::string name = "testbed";
    std::vector<uint8_t> ram = std::vector<uint8_t>(kRamBytes);

    // COUNT and pc of the last iterations, each at COUNT % kHistoryLength.
    static constexpr size_t kHistoryLength = 16;
    std::array<uint64_t, kHistoryLength> historyCount{};
    std::array<uint64_t, kHistoryLength> historyPc{};
};

class TestbedComponent : public loom::ComponentWithSchedulerAccess,
                         public loom::v1_scheduler::SchedulerRunnable {
public:
    static constexpr const char* kName = "testbed";
    // Handlers of Opal requests may run on the thread's stack while it waits
    // for an answer.
    static constexpr uint64_t kStackBytes = uint64_t{1} << 20;

    TestbedComponent(loom::SimulationEngine* engine);
    ~TestbedComponent() override;

    const TestbedState& state() const { return state_; }

    using loom::ComponentWithSchedulerAccess::getName;

    // SchedulerRunnable
    const char* getName() override { return runnableName_.c_str(); }
    // One iteration per period: COUNT grows by one and is stored
    // little-endian at RAM offset 0x100, the pc follows it; every 1000th
    // iteration is a TICK event.
    void threadProc() override;
    // Answers the stack size only.
    bool getThreadProperty(uint32_t property, uint64_t* value) override;
    // A stop asked on this thread halts it after its iteration, as a
    // processor halts, until simulation time runs again.
    bool stopRequest() override;
    void clearStopRequest() override;

private:
    static constexpr uint64_t kTickInterval = 1000;

    void start();
    void step();
    // The TICK source and its streams (testbed_events.cpp).
    void describeEvents();
    // The trace source ITERATION, fired at every iteration with COUNT, the
    // pc, the phase (EVEN, ODD) and a 16-byte digest: COUNT and its
    // complement (testbed_iteration.cpp).
    void describeTrace();
    void fireIteration();
    void emitTick();
    static opal::r0main::OpalErrorCode createTickStream(void* self, opal::r0main::EventStream*& stream,
                                                        const opal::r0main::EventSourceInfo& source,
                                                        const std::vector<std::string>& fields);
    uint64_t periodTicks();

    // The breakpoint add-on and the breakpoints the thread watches
    // (testbed_breakpoints.cpp).
    struct Watch {
        uint64_t bptId;
        std::string type;
        uint64_t address;
        uint64_t size;
        // Hit only while COUNT is above it; all ones: no condition.
        uint64_t minCount;
        bool dontStop;
    };
    void describeBreakpoints();
    opal::r0main::OpalErrorCode setBreakpoint(opal::r0main::BreakpointInfo& info);
    opal::r0main::OpalErrorCode deleteBreakpoint(const opal::r0main::BreakpointInfo& info);
    // Reports the hits of this iteration (pc, the write at 0x100, COUNT) and
    // handles each; stops at the first hit that stops simulation time.
    void reportHits();

    // The instance-control add-ons through the builder, and what they change
    // in the thread (testbed_control.cpp): stepping, execution, debuggable
    // state, checkpoints and semihosting. Used on the simulation thread only,
    // where the instance's requests are delivered.
    void describeControl();
    // Whether this iteration runs: execution on, no debuggable-state request
    // (which it acknowledges), and steps left when stepping.
    bool mayIterate();
    // After an iteration: counts it, counts a step down and stops simulation
    // time at the last, and serves the semihosting requests.
    void afterIteration();
    void serveSemihosting();
    opal::r0main::OpalErrorCode setRemainingSteps(uint64_t steps, const std::string& unit);
    opal::r0main::OpalErrorCode saveCheckpoint(const std::string& directory);
    opal::r0main::OpalErrorCode restoreCheckpoint(const std::string& directory);

    // The resource add-on's groups, resources and delegates
    // (testbed_resources.cpp).
    void describeResources();
    opal::r0main::OpalErrorCode readResource(const opal::r0main::ResourceInfo& info,
                                             opal::r0main::ResourceReadResult& result);
    opal::r0main::OpalErrorCode writeResource(const opal::r0main::ResourceInfo& info,
                                              const opal::r0main::ResourceWriteValue& value);

    // The memory spaces over the RAM, images loaded into them, their
    // disassembly and the table of the last iterations
    // (testbed_memory.cpp, testbed_images.cpp, testbed_disassembly.cpp,
    // testbed_history.cpp).
    void describeMemory();
    void describeImages();
    void describeDisassembly();
    void describeHistory();

    TestbedState state_;
    std::string runnableName_;
    std::unique_ptr<loom::v1_scheduler::SchedulerThread> thread_;
    // The add-ons outlive the instance, which stops their requests; the
    // TICK streams' set outlives the event add-on, which disables them. The
    // event and breakpoint add-ons are the builder's, which the instance
    // destroys with itself.
    opal::r0main::EventStreamSet tickStreams_;
    opal::r0main::OpalInstanceResource resources_;
    opal::r0main::OpalInstanceEvent* events_ = nullptr;
    opal::r0main::OpalInstanceBreakpoint* breakpoints_ = nullptr;
    std::vector<Watch> watches_;
    std::atomic<bool> haltRequested_{false};
    // Iterations so far, and the steps left (0: not stepping); once they are
    // used up no iteration runs until the thread's next stop has passed.
    uint64_t stepCounter_ = 0;
    uint64_t remainingSteps_ = 0;
    bool stepsUsedUp_ = false;
    bool executionEnabled_ = true;
    bool debugRequested_ = false;
    bool debugAcknowledged_ = false;
    opal::r0main::OpalInstanceSemihosting* semihosting_ = nullptr;
    // Published in the instance, which goes first and takes the source's
    // streams with it.
    loom::ComponentTrace trace_{"Testbed", "1.0"};
    loom::EventSource<uint32_t, uint64_t, uint8_t, uint64_t, uint64_t> iteration_{
        "ITERATION", "Every iteration of the testbed's thread."};
    std::unique_ptr<opal::r0main::OpalInstance> instance_;
};

}  // namespace opal_testbed
