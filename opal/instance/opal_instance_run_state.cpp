// Simulation time as the instance sees it: the run state that instance 1
// reports, running and stopping it, and waiting for either.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "opal/core/opal_error_exception.h"
#include "opal/instance/opal_instance.h"

namespace opal {
namespace r0main {

namespace {

constexpr OpalPreEncodedKey kTimeTicksKey("ticks");
constexpr OpalPreEncodedKey kTimeTickHzKey("tickHz");
constexpr OpalPreEncodedKey kTimeRunningKey("running");
constexpr uint64_t kTimeInstId = 1;
// Longer waits are cut to this (about 31 years), which the clock can add.
constexpr double kLongestWaitSeconds = 1e9;

// "simulationTime_run" or "simulationTime_stop" to instance 1.
void sendTimeRequest(OpalCaller& caller, const char* method) {
    OpalOutgoingRequest request;
    request.beginRequest(method, kTimeInstId);
    caller.sendRequest(request);
}

}  // namespace

void readSimulationTimeResult(OpalWordJsonReader& reader, uint64_t& ticks, uint64_t& tickHz, bool& running) {
    OpalWordJsonObjectReader result = reader.beginObject();
    result.getMandatoryU64(kTimeTicksKey, ticks);
    result.getMandatoryU64(kTimeTickHzKey, tickHz);
    if (!result.findMember(kTimeRunningKey)) throw OpalErrorUnknownMember(kTimeRunningKey);
    try {
        result.getReader().readBool(running);
    } catch (OpalErrorTypeMismatch& mismatch) {
        mismatch.setMemberKeyContext(kTimeRunningKey);
        throw;
    }
}

OpalErrorCode OpalInstance::requestSimulationTime(uint64_t instId, uint64_t& ticks, uint64_t& tickHz,
                                                  bool& running) {
    OpalOutgoingRequest request;
    request.beginRequest("simulationTime_get", instId);
    try {
        if (reportingCaller.sendRequest(request))
            readSimulationTimeResult(request.result, ticks, tickHz, running);
    } catch (const OpalErrorException& failure) {
        // A connection failure: nothing was received.
        logger.warning("simulationTime_get failed: %s\n", failure.fullMessage().c_str());
    }
    return request.errorCode;
}

uint64_t OpalInstance::getSimulationTicks() {
    uint64_t ticks = 0;
    uint64_t tickHz = 0;
    bool isRunning = false;
    return requestSimulationTime(kTimeInstId, ticks, tickHz, isRunning) == E_ok ? ticks : ~uint64_t{0};
}

bool OpalInstance::isSimulationRunning(uint64_t* stoodAt) {
    subscribeSimulationTime();
    {
        std::lock_guard<std::mutex> lock(runStateMutex);
        if (running) return true;
    }
    // The events lag behind instance 1's answers: a run that it has already
    // answered counts as running before its event arrives here. Stopped
    // means stopped by both, so that a stop still on its way cannot end
    // what starts next.
    uint64_t ticks = 0;
    uint64_t tickHz = 0;
    bool nowRunning = false;
    const bool answered = requestSimulationTime(kTimeInstId, ticks, tickHz, nowRunning) == E_ok;
    if (stoodAt) *stoodAt = answered && !nowRunning ? ticks : 0;
    return answered && nowRunning;
}

void OpalInstance::refuseWaitOnDeliveringThread() const {
    if (std::this_thread::get_id() == channelThread_)
        throw OpalErrorExceptionString(
            E_thread_error,
            "simulationTime waits must not be called on the thread that delivers this instance's events.",
            std::string());
}

void OpalInstance::simulationTimeRunAndWait() {
    refuseWaitOnDeliveringThread();
    if (isSimulationRunning()) return;
    clearRunStateEvents();
    sendTimeRequest(throwingCaller, "simulationTime_run");
    waitUntilRunning();
}

bool OpalInstance::simulationTimeStopAndWait() {
    refuseWaitOnDeliveringThread();
    if (!isSimulationRunning()) return false;
    clearRunStateEvents();
    sendTimeRequest(throwingCaller, "simulationTime_stop");
    return waitUntilStopped(0);
}

bool OpalInstance::simulationTimeStopAndWaitFor(double seconds) {
    refuseWaitOnDeliveringThread();
    subscribeSimulationTime();
    clearRunStateEvents();
    sendTimeRequest(throwingCaller, "simulationTime_stop");
    return waitUntilStopped(seconds);
}

void OpalInstance::clearRunStateEvents() {
    std::lock_guard<std::mutex> lock(runStateMutex);
    sawRunning = false;
    sawStopped = false;
}

void OpalInstance::waitUntilRunning() {
    std::unique_lock<std::mutex> lock(runStateMutex);
    runStateChanged.wait(lock, [this] { return sawRunning; });
}

bool OpalInstance::waitUntilStopped(double seconds) {
    std::unique_lock<std::mutex> lock(runStateMutex);
    if (seconds <= 0) {
        runStateChanged.wait(lock, [this] { return sawStopped; });
        return true;
    }
    const double bounded = std::min(seconds, kLongestWaitSeconds);
    const auto limit = std::chrono::nanoseconds(static_cast<int64_t>(std::ceil(bounded * 1e9)));
    return runStateChanged.wait_until(lock, std::chrono::steady_clock::now() + limit,
                                      [this] { return sawStopped; });
}

}  // namespace r0main
}  // namespace opal
