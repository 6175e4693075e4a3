#pragma once
// A router with instances 0 and 1 and their event service, a simulation
// control the tests steer, and a test instance that keeps the events it
// receives.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "opal/instance/opal_caller.h"
#include "opal/json/opal_json_printer.h"
#include "rvx/opal/rvx_opal_global_events.h"
#include "rvx/opal/rvx_opal_router.h"
#include "rvx/opal/rvx_opal_sim_time.h"
#include "tests/rvx/opal/router_test_support.h"

namespace rvx_opal_test {

class FakeSimulationControl : public rvx::OpalSimulationControl {
public:
    bool running() const override {
        if (onRunningAsked) onRunningAsked();
        return isRunning;
    }
    uint64_t ticks() const override { return currentTicks; }
    uint64_t tickHz() const override { return 1000000000000ULL; }
    std::string run() override {
        ++runs;
        if (onRun && runRefusal.empty()) onRun();
        return runRefusal;
    }
    void stop() override {
        ++stops;
        if (onStop) onStop();
    }

    bool isRunning = false;
    uint64_t currentTicks = 0;
    std::string runRefusal;
    int runs = 0;
    int stops = 0;
    std::function<void()> onRunningAsked;
    std::function<void()> onRun;
    std::function<void()> onStop;
};

// Keeps the params of every call of its "ec_" functions as compact JSON
// text.
class EventWatcher : public TestInstance {
public:
    EventWatcher(rvx::OpalRouter& router, const std::string& name) : TestInstance(router, name) {}

    void watch(const std::string& ecFunc) {
        offer(ecFunc, [this](OpalReceivedRequest& request) {
            const std::string text =
                opal::r0main::wordJsonToJsonText(request.getMessage(), opal::r0main::Compact);
            received.push_back(text.substr(text.find("\"method\"")));
        });
    }
    // "eventStream_create" to instId through reportingCaller; its esId or
    // the error code in code.
    uint64_t createStream(uint64_t instId, const opal::r0main::OpalEventStreamCreateArgs& args,
                          opal::r0main::OpalErrorCode& code) {
        uint64_t esId = ~uint64_t{0};
        code = reportingCaller.eventStream_create(instId, esId, args);
        return esId;
    }

    std::vector<std::string> received;
};

struct OpalServicesFixture {
    explicit OpalServicesFixture(opal::r0main::OpalConnectionBudget::Bounds bounds = {}) : router(bounds) {}
    rvx::OpalRouter router;
    rvx::OpalSimulationTime time{router};
    rvx::OpalGlobalEvents events{router, &time};
};

}  // namespace rvx_opal_test
