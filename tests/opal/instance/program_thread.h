#pragma once
// The test program's main thread plays the program's own host code (it
// starts instances and calls their functions directly), so it is marked as
// the program's work for the whole run, as such code marks itself where it
// runs. A thread a test starts acts for nobody until the test marks it.

#include <optional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "opal/msg/opal_request_origin.h"

namespace opal_instance_test {

class ProgramThread final : public testing::Environment {
public:
    void SetUp() override { mark_.emplace(nullptr); }
    void TearDown() override { mark_.reset(); }

private:
    std::optional<opal::r0main::OpalProgramWork> mark_;
};

inline testing::Environment* const kProgramThread = testing::AddGlobalTestEnvironment(new ProgramThread);

// A thread that does the program's own work, marked as such, as a host
// thread that calls an instance's functions marks itself.
template <class Body>
std::thread programThread(Body body) {
    return std::thread([body = std::move(body)]() mutable {
        const opal::r0main::OpalProgramWork program(nullptr);
        body();
    });
}

}  // namespace opal_instance_test
