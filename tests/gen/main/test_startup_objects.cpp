// The process-wide objects the program's start-up relies on: the controller
// and the environment share theirs through the named singleton registry.
#include "gen/rvx_simcontroller.h"
#include "gen/simulation_controller_mutexes.h"
#include "runtime/environment.h"
#include "runtime/singleton_registry.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupObjects, ControllerAndEnvironmentMutexesAreRegistered) {
    ASSERT_NE(rvx::rvx_simcontroller::instance(), nullptr);
    GLWEnvironmentVariables::is_env_present("GLW_RVX_DISABLE_BANNER");
    EXPECT_NE(findSingleton(rvx::kSimulationControllerMutexesKey, false), nullptr);
    EXPECT_NE(findSingleton(kEnvMutexKey, false), nullptr);
}

}  // namespace
