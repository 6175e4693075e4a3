// The testbed's instance-control add-ons: its iterations are its
// instructions, counted and stepped; execution switched off and on; a
// debuggable state that halts the iterations; COUNT and the RAM saved to and
// restored from "<dir>/testbed.bin"; and semihosting driven by CTRL.MODE.
#include <fstream>
#include <string>

#include "opal/builder/opal_instance_builder.h"
#include "opal/core/opal_error_exception.h"
#include "opal/msg/opal_request_origin.h"
#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

using namespace opal::r0main;

namespace {

constexpr uint64_t kSimulationTimeInstId = 1;
constexpr uint64_t kOutputInterval = 1000;
constexpr uint64_t kModeShift = 1;
// Two bits above bit 0, so the mask is 0x6.
constexpr uint64_t kModeMask = uint64_t{3} << kModeShift;
constexpr uint64_t kModeRead = 1;
constexpr uint64_t kModeCall = 2;
constexpr uint64_t kCallOperation = 0x100;
constexpr uint64_t kStdin = 0;
constexpr uint64_t kStdout = 1;
constexpr size_t kCountBytes = 8;

TestbedComponent& self(void* object) {
    return *static_cast<TestbedComponent*>(object);
}

std::string checkpointFile(const std::string& directory) {
    return directory + "/testbed.bin";
}

}  // namespace

// The lambdas capture nothing; each gets the component back from the object pointer registered
// with it, through self(). The instance must exist before this runs, since the builder is taken
// from it.
void TestbedComponent::describeControl() {
    OpalInstanceBuilder& builder = getBuilder(*instance_);
    OpalInstanceStep* stepping = builder.getInstanceStep();
    stepping->setRemainingStepsSetDelegate(this, [](void* object, uint64_t steps, const std::string& unit) {
        return self(object).setRemainingSteps(steps, unit);
    });
    stepping->setRemainingStepsGetDelegate(this, [](void* object, uint64_t& steps, const std::string& unit) {
        // Filled in for any unit; the returned code tells the caller whether the number counts.
        steps = self(object).remainingSteps_;
        return unit == "instruction" ? E_ok : E_unit_not_supported;
    });
    stepping->setStepCounterValueGetDelegate(this,
                                             [](void* object, uint64_t& value, const std::string& unit) {
                                                 value = self(object).stepCounter_;
                                                 return unit == "instruction" ? E_ok : E_unit_not_supported;
                                             });

    OpalInstancePerInstanceExecution* execution = builder.getInstancePerInstanceExecution();
    execution->setExecutionStateSetDelegate(this, [](void* object, bool enable) {
        self(object).executionEnabled_ = enable;
        return E_ok;
    });
    execution->setExecutionStateGetDelegate(this, [](void* object, bool& enable) {
        enable = self(object).executionEnabled_;
        return E_ok;
    });

    OpalInstanceDebuggableState* debuggable = builder.getInstanceDebuggableState();
    debuggable->setSetRequestDelegate(this, [](void* object, bool request) {
        self(object).debugRequested_ = request;
        // Withdrawing the request also drops the acknowledgement, so a later request reads as
        // acknowledged only after mayIterate() has seen it.
        if (!request) self(object).debugAcknowledged_ = false;
        return E_ok;
    });
    debuggable->setGetAcknowledgeDelegate(this, [](void* object, bool& acknowledged) {
        acknowledged = self(object).debugAcknowledged_;
        return E_ok;
    });

    OpalInstanceCheckpoint* checkpoint = builder.getInstanceCheckpoint();
    checkpoint->setCheckpointSaveDelegate(this, [](void* object, const std::string& directory) {
        return self(object).saveCheckpoint(directory);
    });
    checkpoint->setCheckpointRestoreDelegate(this, [](void* object, const std::string& directory) {
        return self(object).restoreCheckpoint(directory);
    });

    // Kept because afterIteration() writes and serves requests through it. It is set during
    // construction, before start() can create the thread that uses it.
    semihosting_ = builder.getInstanceSemihosting();
    semihosting_->enableCallExtension();
}

// A count of 0 turns stepping off, and a wrong unit leaves the current count untouched.
// stepsUsedUp_ is not reset here; clearStopRequest() does that.
OpalErrorCode TestbedComponent::setRemainingSteps(uint64_t steps, const std::string& unit) {
    if (unit != "instruction") return E_unit_not_supported;
    remainingSteps_ = steps;
    return E_ok;
}

bool TestbedComponent::mayIterate() {
    // Tested first, so a request is acknowledged even while execution is off or the steps are used
    // up. As this runs between iterations, a debugger that sees the acknowledgement finds the
    // state of a whole iteration.
    if (debugRequested_) {
        debugAcknowledged_ = true;
        return false;
    }
    return executionEnabled_ && !stepsUsedUp_;
}

void TestbedComponent::afterIteration() {
    ++stepCounter_;
    // Goes by COUNT rather than stepCounter_, so the output follows a restored COUNT while the
    // step counter runs on.
    if (state_.count % kOutputInterval == 0) {
        const std::string line = "tick " + std::to_string(state_.count) + "\n";
        semihosting_->writeData(kStdout, reinterpret_cast<const uint8_t*>(line.data()), line.size());
    }
    serveSemihosting();
    // The test for 0 comes first because decrementing an unsigned 0 would wrap. With 2 steps left,
    // the first iteration leaves 1 and returns; the second leaves 0 and goes on to the stop.
    if (remainingSteps_ == 0 || --remainingSteps_ != 0) return;
    // Set before the stop is requested, so mayIterate() holds back further iterations whether or
    // not the request succeeds.
    stepsUsedUp_ = true;
    // The component's own stop, whichever debugger set the count.
    const opal::r0main::OpalProgramWork program(nullptr);
    OpalOutgoingRequest stop;
    stop.beginRequest("simulationTime_stop", kSimulationTimeInstId);
    // A failed stop is logged here instead of leaving threadProc() as an exception.
    try {
        instance_->sendRequest(stop, OpalRequestChannel::Raising);
    } catch (const OpalErrorException& failure) {
        instance_->logger.warning("The stop after the last step failed: %s\n", failure.fullMessage().c_str());
    }
}

void TestbedComponent::serveSemihosting() {
    // For example, a CTRL of 0x5 gives (5 & 6) >> 1 = 2, a semihosting call; modes 0 and 3 do
    // nothing.
    const uint64_t mode = (state_.ctrl & kModeMask) >> kModeShift;
    if (mode == kModeRead) {
        const std::vector<uint8_t> line = semihosting_->readData(kStdin, 0, 0);
        // The whole name is replaced, so an empty read leaves it empty.
        state_.name.assign(line.begin(), line.end());
    } else if (mode == kModeCall) {
        state_.result = semihosting_->semihostingCall(kCallOperation, state_.count).second;
    } else {
        return;
    }
    // Clearing the mode makes each request run once; the other bits stay, so a CTRL of 0x5 becomes
    // 0x1.
    state_.ctrl &= ~kModeMask;
}

// The file holds COUNT as 8 little-endian bytes and then the RAM, 8 + 4194304 = 4194312 bytes in
// all. An existing file is overwritten.
OpalErrorCode TestbedComponent::saveCheckpoint(const std::string& directory) {
    std::ofstream file(checkpointFile(directory), std::ios::binary | std::ios::trunc);
    char count[kCountBytes];
    for (size_t byte = 0; byte < kCountBytes; ++byte)
        count[byte] = static_cast<char>(state_.count >> (8 * byte));
    file.write(count, kCountBytes);
    file.write(reinterpret_cast<const char*>(state_.ram.data()),
               static_cast<std::streamsize>(state_.ram.size()));
    // Closed before the check so that an error in flushing the last bytes also shows in the
    // stream's state. The same check covers a failed open, after which the writes do nothing.
    file.close();
    return file ? E_ok : E_error_saving_checkpoint;
}

OpalErrorCode TestbedComponent::restoreCheckpoint(const std::string& directory) {
    std::ifstream file(checkpointFile(directory), std::ios::binary);
    unsigned char count[kCountBytes];
    // Read into a buffer of its own, so a failed restore leaves COUNT and the RAM as they were.
    std::vector<uint8_t> ram(state_.ram.size());
    file.read(reinterpret_cast<char*>(count), kCountBytes);
    file.read(reinterpret_cast<char*>(ram.data()), static_cast<std::streamsize>(ram.size()));
    // Exactly the saved size: a short or longer file is no checkpoint of this testbed.
    if (!file || file.peek() != std::ifstream::traits_type::eof()) return E_error_restoring_checkpoint;
    uint64_t restored = 0;
    // Each byte is widened to 64 bits before the shift, which goes up to 56 and would overflow an
    // int.
    for (size_t byte = 0; byte < kCountBytes; ++byte) restored |= uint64_t{count[byte]} << (8 * byte);
    // The pc is not in the file; it keeps its value until the next step() derives it from COUNT.
    state_.count = restored;
    state_.ram.swap(ram);
    return E_ok;
}

}  // namespace opal_testbed
