/*
 * Sets, reads and removes one variable of the real process environment through the
 * GLWEnvironmentVariables helpers, and checks that a variable set to nothing stays distinct from
 * one that is unset. The fixture removes the variable after each test, so no test depends on what
 * another left behind.
 */
#include "runtime/environment.h"
#include "runtime/singleton_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr const char* kVariable = "ZRK_TEST_ENVIRONMENT_VARIABLE";

class Environment : public ::testing::Test {
protected:
    void TearDown() override { unsetenv(kVariable); }
};

TEST_F(Environment, SetGetAndUnset) {
    EXPECT_TRUE(GLWEnvironmentVariables::set_env_nonempty(kVariable, "first"));
    EXPECT_TRUE(GLWEnvironmentVariables::set_env_nonempty(kVariable, "second"));
    EXPECT_EQ(GLWEnvironmentVariables::get_env(kVariable), "second");
    EXPECT_TRUE(GLWEnvironmentVariables::is_env_present(kVariable));
    EXPECT_TRUE(GLWEnvironmentVariables::unset_env(kVariable));
    EXPECT_FALSE(GLWEnvironmentVariables::is_env_present(kVariable));
    EXPECT_FALSE(GLWEnvironmentVariables::is_env_present_noexcept(kVariable));
}

TEST_F(Environment, GetOfAnUnsetVariableThrows) {
    // Caught by hand, not with EXPECT_THROW, so that the message can be compared as well.
    try {
        GLWEnvironmentVariables::get_env(kVariable);
        FAIL() << "no exception";
    } catch (const loom::EnVarNotPresent& e) {
        EXPECT_STREQ(e.what(), "environment variable not present");
    }
}

TEST_F(Environment, AnEmptyValueIsPresent) {
    setenv(kVariable, "", 1);
    EXPECT_TRUE(GLWEnvironmentVariables::is_env_present(kVariable));
    for (bool lock : {false, true}) {
        // The marker text tells a value that was overwritten with nothing from an output that was
        // not touched. Both lock settings must agree.
        std::string value = "unchanged";
        EXPECT_TRUE(GLWEnvironmentVariables::try_get_env(kVariable, value, lock));
        EXPECT_EQ(value, "");
    }
}

TEST_F(Environment, TryGetLeavesTheOutputOfAnUnsetVariable) {
    for (bool lock : {false, true}) {
        std::string value = "unchanged";
        EXPECT_FALSE(GLWEnvironmentVariables::try_get_env(kVariable, value, lock));
        EXPECT_EQ(value, "unchanged");
    }
}

TEST_F(Environment, TheMutexIsTheRegisteredProcessSingleton) {
    GLWEnvironmentVariables::is_env_present(kVariable);
    EXPECT_EQ(findSingleton(kEnvMutexKey, false), *environmentMutex());
    // Without this check the comparison above would also hold if both pointers were null.
    EXPECT_NE(*environmentMutex(), nullptr);
}

}  // namespace
