// A debug interface for the execution-control and bypass tests: it shows its
// step and cache state, answers a fixed program counter and records each
// application load into the fake system component's call log, so that the
// log shows whether the load ran inside "runRunnable".
#pragma once

#include <string>
#include <vector>

#include "debug/qedi/qedi_base.h"
#include "tests/debug/qedi/fake_component_side.h"
#include "tests/debug/qedi/fake_system_component.h"

namespace qedi_test {

constexpr uint64_t kStepProgramCounter = 0x8000;

class ExecutionBase : public loom::QEDIBase {
public:
    ExecutionBase(loom::ComponentBase* system, std::vector<std::string>* loadLog)
        : loom::QEDIBase("top.cpu", system), loadLog(loadLog) {}

    // "load <file> <loadData> <verbose>" per call, answered with `loadResult`.
    quorix::QEDIReturn_t loadApplicationImpl(const char* fileName, bool loadData, bool verbose,
                                             void*) override {
        loadLog->push_back("load " + std::string(fileName) + " " + std::to_string(loadData) + " " +
                           std::to_string(verbose));
        return loadResult;
    }
    uint64_t QEDIGetProgramCounter() override { return kStepProgramCounter; }

    using loom::QEDIBase::cachedCycleCount;
    using loom::QEDIBase::cachedProgramCounter;
    using loom::QEDIBase::lastBreakpointId;
    using loom::QEDIBase::programBreakpoints;
    using loom::QEDIBase::registerBreakpoints;
    using loom::QEDIBase::stepBreakpointId;
    using loom::QEDIBase::stepStartInstructionCount;

    quorix::QEDIReturn_t loadResult = quorix::QEDI_RET_OK;

private:
    std::vector<std::string>* loadLog;
};

// A debug interface wired to a fake system component implementing
// `behaviours` and to a fake component that implements nothing yet.
struct ExecutionRig {
    explicit ExecutionRig(std::initializer_list<std::string> behaviours) { system.implement(behaviours); }

    FakeSystemComponent system;
    ExecutionBase base{&system, &system.calls};
    FakeComponentSide component{base};
};

}  // namespace qedi_test
