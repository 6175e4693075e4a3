#include "framework/component/program_end.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace loom {
namespace {

struct Registered {
    std::mutex mutex;
    std::vector<ProgramEndStep*> steps;
};

// Never destroyed: components with static storage may still leave it while
// the process ends.
Registered& registered() {
    static auto* const steps = new Registered;
    return *steps;
}

}  // namespace

ProgramEndStep::ProgramEndStep(std::function<void()> step) : step_(std::move(step)) {
    Registered& all = registered();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.steps.push_back(this);
}

ProgramEndStep::~ProgramEndStep() {
    Registered& all = registered();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.steps.erase(std::find(all.steps.begin(), all.steps.end(), this));
}

void runProgramEndSteps() {
    Registered& all = registered();
    std::vector<ProgramEndStep*> steps;
    {
        const std::lock_guard<std::mutex> lock(all.mutex);
        steps = all.steps;
    }
    // Steps run unlocked: a step may register or leave.
    for (ProgramEndStep* step : steps) step->step_();
}

}  // namespace loom
