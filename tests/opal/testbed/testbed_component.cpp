/*
 * Counts simulated periods on a scheduler thread and exposes the counter's state through an Opal
 * instance. The constructor binds start() to the init behaviour, creates the instance and then
 * registers the add-ons on it; the thread exists only once start() has run. Each pass of
 * threadProc() waits one period, runs step() and afterIteration() if mayIterate() allows it, and
 * then acknowledges a pending stop.
 */
#include "tests/opal/testbed/testbed_component.h"

#include <cmath>

#include "framework/component/ca_opal_interface.h"
#include "framework/connect/behaviour_binding.h"

namespace opal_testbed {

using opal::r0main::OpalInstance;
using opal::r0main::OpalValue;

TestbedComponent::TestbedComponent(loom::SimulationEngine* engine)
    : loom::ComponentWithSchedulerAccess(kName, engine), runnableName_(getHierarchicalName() + ".thread") {
    loom::bindBehaviour<&TestbedComponent::start>(controlPort().connector.init, this);
    instance_ =
        std::make_unique<OpalInstance>(loom::getOpalInterface(engine), "component." + getHierarchicalName(),
                                       OpalInstance::FLAG_THROW_ON_ERROR);
    instance_->properties["componentName"] = OpalValue::fromString(kName);
    instance_->properties["componentType"] = OpalValue::fromString("Testbed");
    describeResources();
    describeEvents();
    describeTrace();
    describeBreakpoints();
    describeControl();
    describeMemory();
    describeImages();
    describeDisassembly();
    describeHistory();
}

TestbedComponent::~TestbedComponent() = default;

void TestbedComponent::start() {
    // A second call finds thread_ set and returns, so there is never more than one counting
    // thread.
    if (!scheduler || thread_) return;
    thread_.reset(scheduler->createThread(runnableName_.c_str(), this));
    thread_->start();
}

bool TestbedComponent::stopRequest() {
    haltRequested_ = true;
    return true;
}

void TestbedComponent::clearStopRequest() {
    haltRequested_ = false;
    stepsUsedUp_ = false;
}

bool TestbedComponent::getThreadProperty(uint32_t property, uint64_t* value) {
    if (property != loom::v1_scheduler::TP_STACK_SIZE) return false;
    *value = kStackBytes;
    return true;
}

uint64_t TestbedComponent::periodTicks() {
    const double tick = scheduler->getTickLength();
    // With a tick length of 1e-12 the default period of 1000 ns becomes 1000000 ticks. The result
    // is at least 1, so that every pass of the loop lets simulated time move on.
    const double ticks = tick > 0 ? std::round(static_cast<double>(state_.periodNs) * 1e-9 / tick) : 1.0;
    return ticks < 1.0 ? 1 : static_cast<uint64_t>(ticks);
}

void TestbedComponent::step() {
    state_.count = (state_.count + 1) & 0xFFFFFFFF;
    for (size_t byte = 0; byte < 4; ++byte)
        state_.ram[TestbedState::kCountOffset + byte] = static_cast<uint8_t>(state_.count >> (8 * byte));
    // The pc cycles through 256 words: COUNT 1 gives 0x1004, COUNT 255 gives 0x13FC and COUNT 256
    // is back at 0x1000.
    state_.pc = TestbedState::kPcBase + 4 * (state_.count % 256);
    state_.historyCount[state_.count % TestbedState::kHistoryLength] = state_.count;
    state_.historyPc[state_.count % TestbedState::kHistoryLength] = state_.pc;
    fireIteration();
    if (state_.count % kTickInterval == 0) emitTick();
    reportHits();
}

void TestbedComponent::threadProc() {
    for (;;) {
        scheduler->wait(periodTicks());
        if (mayIterate()) {
            step();
            afterIteration();
        }
        // Checked even when no iteration ran, so a stop is also acknowledged while execution is
        // off.
        if (haltRequested_) scheduler->stopAcknowledge(this);
    }
}

}  // namespace opal_testbed
