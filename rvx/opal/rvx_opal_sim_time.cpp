/*
 * Offers simulation time to debuggers as a fixed instance of the router. The constructor adds the
 * instance, registers its three functions and gives the event service its clock. Each request
 * loads control_ once and works with that pointer, falling back to fixed answers when it is null.
 * Run and stop requests only pass the wish on and answer; the resulting change is announced
 * separately, when the export layer calls runStateChanged().
 */
#include "rvx/opal/rvx_opal_sim_time.h"

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "rvx/opal/rvx_opal_router.h"

namespace rvx {

using opal::r0main::EventSourceInfo;
using opal::r0main::OpalPreEncodedKey;
using opal::r0main::OpalReceivedRequest;
using opal::r0main::OpalValue;

namespace {

constexpr OpalPreEncodedKey kTimeTicksKey("ticks");
constexpr OpalPreEncodedKey kTimeTickHzKey("tickHz");
constexpr OpalPreEncodedKey kTimeRunningKey("running");
// Both the index into the vector of timeEventSources() and the source that emit() names, so it
// must stay below that vector's size.
constexpr uint64_t kTimeEventSource = 0;
// SystemC's default time resolution, 1 ps.
constexpr uint64_t kDefaultTickHz = 1000000000000ULL;
const char kTimeClassName[] = "OpalSimulationTime";
const char kNoSimulationText[] = "There is no simulation to run.";

const char kTimeGetInfo[] = R"({
    description: 'Gets the simulation time and whether it runs.',
    args: {instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'}},
    errors: ['E_unknown_instance_id'],
    retval: {description: 'ticks: the simulation time in units of the time resolution; tickHz: ticks per second; running: whether simulation time runs.', type: 'Object'},
})";

const char kTimeRunInfo[] = R"({
    description: 'Lets simulation time run; answers at once. OPAL_SIMULATION_TIME_EVENT tells when it runs.',
    args: {instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'}},
    errors: ['E_unknown_instance_id', 'E_not_supported_while_instance_is_blocked'],
    retval: {type: 'Null'},
})";

const char kTimeStopInfo[] = R"({
    description: 'Stops simulation time; answers at once. OPAL_SIMULATION_TIME_EVENT tells when it stopped.',
    args: {instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'}},
    errors: ['E_unknown_instance_id'],
    retval: {type: 'Null'},
})";

std::vector<EventSourceInfo> timeEventSources() {
    std::vector<EventSourceInfo> sources(1);
    sources[kTimeEventSource].name = "OPAL_SIMULATION_TIME_EVENT";
    sources[kTimeEventSource].description = "Simulation time started or stopped running.";
    sources[kTimeEventSource].addField("RUNNING", "bool", 1, "Whether simulation time runs.");
    return sources;
}

}  // namespace

// events_ is built from instance_, so instance_ has to stay declared before it in the class.
OpalSimulationTime::OpalSimulationTime(OpalRouter& router)
    : instance_(&router, std::string(), 0), events_(instance_, timeEventSources(), &router.registry()) {
    router.addFixedInstance(instance_, kInstId, kInstanceName);
    auto& decoder = instance_.functionDecoder;
    decoder.registerFunction(this, "simulationTime_get", &OpalSimulationTime::simulationTime_get,
                             kTimeGetInfo, kTimeClassName);
    decoder.registerFunction(this, "simulationTime_run", &OpalSimulationTime::simulationTime_run,
                             kTimeRunInfo, kTimeClassName);
    decoder.registerFunction(this, "simulationTime_stop", &OpalSimulationTime::simulationTime_stop,
                             kTimeStopInfo, kTimeClassName);
    // The lambda keeps this, which stays valid because the class can be neither copied nor moved.
    events_.setTimeSource([this] { return ticks(); });
}

void OpalSimulationTime::setControl(OpalSimulationControl* control) {
    control_.store(control);
}

void OpalSimulationTime::runStateChanged(bool running) {
    // Held across emit(), so that events go out in the order in which lastSent_ changed. The mutex
    // is not recursive: nothing that emit() calls on this thread may come back here.
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Calls with true, true, false send two events; a first call with false sends none, as
    // lastSent_ starts false.
    if (running == lastSent_) return;
    lastSent_ = running;
    events_.emit(kTimeEventSource, {{"RUNNING", OpalValue::fromBool(running)}});
}

uint64_t OpalSimulationTime::ticks() const {
    const OpalSimulationControl* control = control_.load();
    return control ? control->ticks() : 0;
}

void OpalSimulationTime::simulationTime_get(OpalReceivedRequest& request) {
    // Loaded once, so that ticks, rate and run state come from the same control even if
    // setControl() replaces it meanwhile. Without one the answer is 0 ticks, the default rate and
    // not running.
    const OpalSimulationControl* control = control_.load();
    auto result = request.beginResponse().beginObject();
    result.addU64(kTimeTicksKey, control ? control->ticks() : 0);
    result.addU64(kTimeTickHzKey, control ? control->tickHz() : kDefaultTickHz);
    result.addBool(kTimeRunningKey, control && control->running());
    result.close();
    request.finishResponse(*instance_.sendInterface);
}

void OpalSimulationTime::simulationTime_run(OpalReceivedRequest& request) {
    OpalSimulationControl* control = control_.load();
    // An empty text means the run was accepted. The text used without a control is not empty, so
    // that case ends in the error below, and the exception leaves before any OK response is set.
    const std::string refusal = control ? control->run() : kNoSimulationText;
    if (!refusal.empty())
        throw opal::r0main::OpalErrorExceptionString(opal::r0main::E_not_supported_while_instance_is_blocked,
                                                     refusal, std::string());
    request.setOkResponse();
    request.finishResponse(*instance_.sendInterface);
}

void OpalSimulationTime::simulationTime_stop(OpalReceivedRequest& request) {
    // Without a control nothing runs, so the stop is already fulfilled and still answers OK,
    // whereas a run is refused.
    if (OpalSimulationControl* control = control_.load()) control->stop();
    request.setOkResponse();
    request.finishResponse(*instance_.sendInterface);
}

}  // namespace rvx
