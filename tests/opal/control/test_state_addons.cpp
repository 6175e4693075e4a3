// The debuggable-state, per-instance execution and checkpoint add-ons:
// arguments and their defaults, delegate codes, results, attach rules.
#include <gtest/gtest.h>

#include "opal/control/opal_instance_checkpoint.h"
#include "opal/control/opal_instance_debuggable_state.h"
#include "opal/control/opal_instance_per_instance_execution.h"
#include "opal/core/opal_error_exception.h"
#include "tests/opal/control/control_test_support.h"

namespace {

using namespace opal_control_test;

const char kMismatch[] = "E_argument_type_mismatch: Cannot convert value to bool.";
const char kNotImplemented[] = "E_not_implemented: ";

struct DebuggableStateFixture : AddonFixture {
    OpalInstanceDebuggableState addon{&target};
};
struct ExecutionFixture : AddonFixture {
    OpalInstancePerInstanceExecution addon{&target};
};
struct CheckpointFixture : AddonFixture {
    OpalInstanceCheckpoint addon{&target};
};

TEST(DebuggableState, RequestDefaultsToTrueAndTakesBooleansZeroAndOne) {
    const std::vector<CallCase> cases = {
        {"no request: true", "debuggableState_setRequest", "{}", E_ok, false, "null", {"set(true)"}},
        {"the number 0 clears",
         "debuggableState_setRequest",
         "{request:0}",
         E_ok,
         false,
         "null",
         {"set(false)"}},
        {"the number 1 sets",
         "debuggableState_setRequest",
         "{request:1}",
         E_ok,
         false,
         "null",
         {"set(true)"}},
        {"false", "debuggableState_setRequest", "{request:false}", E_ok, false, "null", {"set(false)"}},
        {"the number 2",
         "debuggableState_setRequest",
         "{request:2}",
         E_ok,
         false,
         std::string(kMismatch) + R"( {"name":"request"})",
         {}},
        {"a String",
         "debuggableState_setRequest",
         "{request:'true'}",
         E_ok,
         false,
         std::string(kMismatch) + R"( {"name":"request"})",
         {}},
        {"a failing set",
         "debuggableState_setRequest",
         "{}",
         E_io_error,
         false,
         "E_io_error: Failed to set debuggable-state-request flag",
         {"set(true)"}},
        {"acknowledged", "debuggableState_getAcknowledge", "{}", E_ok, true, "true", {"get"}},
        {"not acknowledged", "debuggableState_getAcknowledge", "{}", E_ok, false, "false", {"get"}},
        {"a failing get never answers false",
         "debuggableState_getAcknowledge",
         "{}",
         E_io_error,
         false,
         "E_io_error: Failed to get debuggable-state-acknowledged flag",
         {"get"}},
    };
    runCases<DebuggableStateFixture>(cases, [](DebuggableStateFixture& f, DelegateLog& log) {
        f.addon.setSetRequestDelegate(&log, &DelegateLog::setBool);
        f.addon.setGetAcknowledgeDelegate(&log, &DelegateLog::getBool);
    });
}

TEST(DebuggableState, WithoutDelegatesBothAnswerNotImplemented) {
    DebuggableStateFixture f;
    EXPECT_EQ(f.call("debuggableState_setRequest").text,
              std::string(kNotImplemented) + "Failed to set debuggable-state-request flag");
    EXPECT_EQ(f.call("debuggableState_getAcknowledge").text,
              std::string(kNotImplemented) + "Failed to get debuggable-state-acknowledged flag");
}

TEST(StateAddons, ASecondAttachOfDebuggableStateOrCheckpointIsRefusedAndRegistersNothing) {
    AddonFixture f;
    OpalInstanceDebuggableState state;
    OpalInstanceCheckpoint checkpoint;
    state.attach(&f.target);
    checkpoint.attach(&f.target);
    OpalInstance other{&f.services.router, "test.other", OpalInstance::FLAG_THROW_ON_ERROR};
    try {
        state.attach(&other);
        ADD_FAILURE() << "second attach accepted";
    } catch (const OpalInternalError& error) {
        EXPECT_EQ(error.getMessage(), "DebuggableState add-on already attached to an OpalInstance");
    }
    try {
        checkpoint.attach(&other);
        ADD_FAILURE() << "second attach accepted";
    } catch (const OpalInternalError& error) {
        EXPECT_EQ(error.getMessage(), "Checkpoint add-on already attached to an Opal instance");
    }
    EXPECT_FALSE(other.functionDecoder.hasFunction("debuggableState_setRequest"));
    EXPECT_FALSE(other.functionDecoder.hasFunction("checkpoint_save"));
    EXPECT_EQ(f.call("checkpoint_save", "{checkpointDir:'d'}").text,
              std::string(kNotImplemented) + "Failed to save checkpoint");
}

TEST(PerInstanceExecution, EnableIsMandatoryAndTheStateComesAsAnObject) {
    const std::vector<CallCase> cases = {
        {"1 enables", "perInstanceExecution_setState", "{enable:1}", E_ok, false, "null", {"set(true)"}},
        {"0 disables", "perInstanceExecution_setState", "{enable:0}", E_ok, false, "null", {"set(false)"}},
        {"true", "perInstanceExecution_setState", "{enable:true}", E_ok, false, "null", {"set(true)"}},
        {"2",
         "perInstanceExecution_setState",
         "{enable:2}",
         E_ok,
         false,
         std::string(kMismatch) + R"( {"name":"enable"})",
         {}},
        {"a String",
         "perInstanceExecution_setState",
         "{enable:'true'}",
         E_ok,
         false,
         std::string(kMismatch) + R"( {"name":"enable"})",
         {}},
        {"absent",
         "perInstanceExecution_setState",
         "{}",
         E_ok,
         false,
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"enable"})",
         {}},
        {"a failing set",
         "perInstanceExecution_setState",
         "{enable:true}",
         E_io_error,
         false,
         "E_io_error: Failed to set execution state",
         {"set(true)"}},
        {"enabled", "perInstanceExecution_getState", "{}", E_ok, true, R"({"enable":true})", {"get"}},
        {"disabled", "perInstanceExecution_getState", "{}", E_ok, false, R"({"enable":false})", {"get"}},
        {"a failing get",
         "perInstanceExecution_getState",
         "{}",
         E_io_error,
         true,
         "E_io_error: Failed to get execution state",
         {"get"}},
    };
    runCases<ExecutionFixture>(cases, [](ExecutionFixture& f, DelegateLog& log) {
        f.addon.setExecutionStateSetDelegate(&log, &DelegateLog::setBool);
        f.addon.setExecutionStateGetDelegate(&log, &DelegateLog::getBool);
    });
    ExecutionFixture f;
    EXPECT_EQ(f.call("perInstanceExecution_setState", "{enable:true}").text,
              std::string(kNotImplemented) + "Failed to set execution state");
    EXPECT_EQ(f.call("perInstanceExecution_getState").text,
              std::string(kNotImplemented) + "Failed to get execution state");
}

TEST(Checkpoint, TheDirectoryGoesToTheDelegateAsItCame) {
    const std::vector<CallCase> cases = {
        {"save", "checkpoint_save", "{checkpointDir:'/tmp/cp'}", E_ok, false, "null", {"dir(/tmp/cp)"}},
        {"an empty directory", "checkpoint_restore", "{checkpointDir:''}", E_ok, false, "null", {"dir()"}},
        {"no directory",
         "checkpoint_save",
         "{}",
         E_ok,
         false,
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"checkpointDir"})",
         {}},
        {"a number",
         "checkpoint_restore",
         "{checkpointDir:3}",
         E_ok,
         false,
         R"(E_argument_type_mismatch: Value is not a string. {"name":"checkpointDir"})",
         {}},
        {"a failing save",
         "checkpoint_save",
         "{checkpointDir:'d'}",
         E_error_saving_checkpoint,
         false,
         "E_error_saving_checkpoint: Failed to save checkpoint",
         {"dir(d)"}},
        {"a failing restore",
         "checkpoint_restore",
         "{checkpointDir:'d'}",
         E_error_restoring_checkpoint,
         false,
         "E_error_restoring_checkpoint: Failed to restore checkpoint",
         {"dir(d)"}},
    };
    runCases<CheckpointFixture>(cases, [](CheckpointFixture& f, DelegateLog& log) {
        f.addon.setCheckpointSaveDelegate(&log, &DelegateLog::takeText);
        f.addon.setCheckpointRestoreDelegate(&log, &DelegateLog::takeText);
    });
    CheckpointFixture f;
    EXPECT_EQ(f.call("checkpoint_restore", "{checkpointDir:'d'}").text,
              std::string(kNotImplemented) + "Failed to restore checkpoint");
}

}  // namespace
