#pragma once
// The step add-on: an instance that executes instructions gets its
// remaining-steps counter set and its counters read, and a step that the
// requesting client sees as one blocking call: the handler starts simulation
// time and leaves the answer to the instance, which sends it when simulation
// time next stops (with the events of the chosen event buffer).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/msg/opal_request_origin.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

// (steps, unit): sets the remaining-steps counter; the component stops
// simulation time when it runs out, 0 means not stepping.
using RemainingStepsSetDelegate = OpalDelegate<uint64_t, const std::string&>;
// (value out, unit): the out-parameter is not preset; E_ok means it is set.
using StepCountGetDelegate = OpalDelegate<uint64_t&, const std::string&>;

// Set up by the owning component before requests arrive; the handlers run
// on the thread that delivers the request. A synchronous step blocks that
// thread until instance 1 answers the run request, so it must not be the
// simulation thread. No lock.
class OpalInstanceStep {
public:
    static constexpr uint64_t kNoEventBuffer = ~uint64_t{0};
    // The functions attach registers, in order.
    static const OpalAddonFunction<OpalInstanceStep> kFunctions[5];

    // Attaches when an instance is given.
    explicit OpalInstanceStep(OpalInstance* instance = nullptr);
    OpalInstanceStep(const OpalInstanceStep&) = delete;
    OpalInstanceStep& operator=(const OpalInstanceStep&) = delete;

    // Stores the instance, names the logger after it and registers the five
    // functions; a second attach to one instance fails at its first
    // registration.
    void attach(OpalInstance* instance);

    void setRemainingStepsSetDelegate(void* object, RemainingStepsSetDelegate::Function function) {
        remainingStepsSetDelegate_.set(object, function);
    }
    void setRemainingStepsGetDelegate(void* object, StepCountGetDelegate::Function function) {
        remainingStepsGetDelegate_.set(object, function);
    }
    void setStepCounterValueGetDelegate(void* object, StepCountGetDelegate::Function function) {
        stepCounterValueGetDelegate_.set(object, function);
    }

    // The event buffer whose events answer owner's synchronous steps (0:
    // the program's); kNoEventBuffer when it chose none.
    uint64_t syncStepEventBufferId(uint64_t owner = 0) const;

    OpalLogger logger{""};

private:
    void step_setup(OpalReceivedRequest& request);
    void step_getRemainingSteps(OpalReceivedRequest& request);
    void step_getStepCounterValue(OpalReceivedRequest& request);
    void step_syncStep(OpalReceivedRequest& request);
    void step_syncStepSetup(OpalReceivedRequest& request);

    // Reads "steps" (default 1) and "unit" (default "instruction"); false
    // after answering an unknown unit.
    bool readSteps(OpalReceivedRequest& request, uint64_t& steps, std::string& unit);
    // Calls the set delegate; false after answering its failure.
    bool setRemainingSteps(OpalReceivedRequest& request, uint64_t steps, const std::string& unit);
    // Disarms what a synchronous step armed, for the connection that asked
    // it (origin null: the program's own), once the step is answered.
    void endSyncStep(const std::shared_ptr<const OpalRequestOrigin>& origin, const std::string& unit);
    // Reads "unit"; false after answering an unknown unit.
    bool readUnit(OpalReceivedRequest& request, std::string& unit);
    // The two counter queries.
    void answerCount(OpalReceivedRequest& request, const StepCountGetDelegate& delegate,
                     const char* failureMessage);

    OpalInstance* instance_ = nullptr;
    RemainingStepsSetDelegate remainingStepsSetDelegate_;
    StepCountGetDelegate remainingStepsGetDelegate_;
    StepCountGetDelegate stepCounterValueGetDelegate_;
    // A connection's choice of its steps' buffer: the buffer's id and serial
    // (a buffer made later under that id is not the one chosen, and the
    // answer finds it unknown), and the connection, whose choice goes at the
    // next setup once it has closed.
    struct ChosenBuffer {
        uint64_t evBufId = kNoEventBuffer;
        uint64_t serial = 0;
        std::shared_ptr<const OpalRequestOrigin> origin;
    };
    // Forgets the choices of connections that have closed.
    void forgetClosedConnections();

    // Each connection chooses its own steps' buffer, by owner: another's
    // setup never changes my answer.
    std::unordered_map<uint64_t, ChosenBuffer> syncStepBuffers_;
};

}  // namespace r0main
}  // namespace opal
