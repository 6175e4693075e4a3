// The end of the program: it ends after its run without taking the
// component tree apart (the system takes the memory back at once). What a
// component's destruction still does for the outside (a report written, a
// script's interpreter ended) is a step registered here; the program runs
// the steps at its end, after the run's own last steps (terminate, the
// statistics), where the destruction ran before.
#pragma once

#include <functional>

namespace loom {

// A step, registered for the life of this object: a component destroyed
// before the program's end does the work in its destructor instead, so the
// step must do nothing when run a second time.
class ProgramEndStep {
public:
    explicit ProgramEndStep(std::function<void()> step);
    ~ProgramEndStep();
    ProgramEndStep(const ProgramEndStep&) = delete;
    ProgramEndStep& operator=(const ProgramEndStep&) = delete;

private:
    std::function<void()> step_;
    friend void runProgramEndSteps();
};

// Runs the registered steps in the order they were registered.
void runProgramEndSteps();

}  // namespace loom
