// The instance registry that the router's global instance offers:
// registration and its refusals, ids, unregistration and the instance list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "rvx/opal/rvx_opal_global_events.h"
#include "rvx/opal/rvx_opal_name_suffixes.h"
#include "rvx/opal/rvx_opal_router.h"
#include "tests/rvx/opal/router_test_support.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::E_instance_already_registered;
using opal::r0main::E_invalid_instName;
using opal::r0main::E_ok;
using opal::r0main::E_unknown_instance_id;
using opal::r0main::E_unsupported_argument_name;
using opal::r0main::E_unsupported_argument_value;
using opal::r0main::InstanceInfo;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalPreEncodedKey;

// Registers, unregisters and lists instances at the registry of instance 0, and checks the ids,
// names and refusals that come back. Most steps go through a test instance; where a test needs the
// refusal's text or a particular argument, it builds the request by hand. Ids depend on the order
// of registration, starting at 2 for the first instance, so each test that expects certain ids
// uses a router of its own. The numbering of uniquified names is tested directly on its own class,
// without a router.
constexpr OpalPreEncodedKey kTestAInstIdKey("aInstId");
constexpr OpalPreEncodedKey kTestGetPropertiesKey("getProperties");

struct RegistrationCase {
    const char* what;
    std::string name;
    uint64_t flags;
    OpalErrorCode code;
    const char* assigned;  // the registered name, for E_ok
};

TEST(OpalRegistry, RegistrationRefusesBadAndTakenNamesAndUniquifiesOnRequest) {
    // A name may have up to 1024 bytes. The last case finds both "test.taken" and "test.taken_1"
    // in use, so it has to end up as "test.taken_2".
    const RegistrationCase cases[] = {
        {"empty", "", 0, E_invalid_instName, ""},
        {"1024 bytes", std::string(1024, 'n'), 0, E_ok, nullptr},
        {"1025 bytes", std::string(1025, 'n'), 0, E_invalid_instName, ""},
        {"control byte", "test.\x1f", 0, E_invalid_instName, ""},
        {"taken", "test.taken", 0, E_instance_already_registered, ""},
        {"taken, uniquified", "test.taken", OpalInstance::FLAG_UNIQUIFY_NAME, E_ok, "test.taken_2"},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new router for each case keeps the ids fixed: the two taken names get 2 and 3, so an
        // accepted instance gets 4.
        rvx::OpalRouter router;
        TestInstance taken(router, "test.taken");
        TestInstance takenToo(router, "test.taken_1");
        const size_t channels = router.channelCount();
        // With an empty name the constructor does not register, which leaves the call below as the
        // one attempt.
        OpalInstance instance(&router, std::string(), 0);
        EXPECT_EQ(instance.registerInstance(c.name, c.flags), c.code);
        EXPECT_EQ(instance.isRegistered(), c.code == E_ok);
        if (c.code == E_ok) {
            EXPECT_EQ(instance.getInstId(), 4u);
            // A null assigned stands for the name as it was asked for, which saves repeating the
            // 1024 bytes.
            EXPECT_EQ(instance.getInstName(), c.assigned ? c.assigned : c.name);
            EXPECT_EQ(router.channelCount(), channels + 1);
        } else {
            // The refused instance gave its channel back.
            EXPECT_EQ(router.channelCount(), channels);
        }
    }
}

TEST(OpalRegistry, AUniquifiedNameTakesTheFirstFreeNumberAfterGapsAndLookalikes) {
    struct Step {
        const char* what;
        const char* added;  // null: none
        const char* removed;
        const char* firstFree;
    };
    // The steps build on each other, as one set of names is kept throughout. After "a_1", "a_3"
    // and "a_2" are added, 4 is the first free number; removing "a_2" makes it 2 again, and
    // removing "a_1" as well makes it 1, although "a_3" is still there. The lookalikes added later
    // leave 2 free until "a_2" itself returns.
    const Step steps[] = {
        {"none taken", nullptr, nullptr, "a_1"},
        {"1 taken", "a_1", nullptr, "a_2"},
        {"1 to 3 taken", "a_3", nullptr, "a_2"},
        {"the gap filled", "a_2", nullptr, "a_4"},
        {"a gap in the middle", nullptr, "a_2", "a_2"},
        {"the first given back", nullptr, "a_1", "a_1"},
        {"the first taken again", "a_1", nullptr, "a_2"},
        {"the last given back", nullptr, "a_3", "a_2"},
        {"a leading 0 is no number", "a_02", nullptr, "a_2"},
        {"another base's number", "a_2_2", nullptr, "a_2"},
        {"a number past 19 digits", "a_22222222222222222222", nullptr, "a_2"},
        {"2 taken again", "a_2", nullptr, "a_3"},
    };
    rvx::OpalNameSuffixes suffixes;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.added) suffixes.add(step.added);
        if (step.removed) suffixes.remove(step.removed);
        EXPECT_EQ(suffixes.firstFree("a"), step.firstFree);
    }
    // "a_2" is a base as well as a numbered name: "a_2_2" takes number 2 under it, so number 1 is
    // still free.
    EXPECT_EQ(suffixes.firstFree("a_2"), "a_2_1");
}

TEST(OpalRegistry, RefusalsCarryTheirTexts) {
    rvx::OpalRouter router;
    TestInstance taken(router, "test.taken");
    try {
        // Test instances throw on errors unless told otherwise, so the constructor itself must
        // fail and the line after it must not be reached.
        TestInstance again(router, "test.taken");
        ADD_FAILURE() << "registered twice";
    } catch (const opal::r0main::OpalErrorException& refused) {
        EXPECT_EQ(refused.getErrorCode(), E_instance_already_registered);
    }
    // Built by hand so that the message can be read from the request. It quotes the refused name,
    // here an empty one.
    OpalOutgoingRequest request;
    request.beginRequest("instanceRegistry_registerInstance", 0);
    request.getParams().addString(OpalPreEncodedKey("instName"), "");
    request.getParams().addU64(OpalPreEncodedKey("channelId"), taken.channelId);
    EXPECT_FALSE(taken.reportingCaller.sendRequest(request));
    EXPECT_EQ(request.errorCode, E_invalid_instName);
    EXPECT_EQ(request.errorMessage, "Invalid instance name ''.");
}

TEST(OpalRegistry, IdsFollowRegistrationOrderAndAreNeverReused) {
    rvx::OpalRouter router;
    std::vector<uint64_t> ids;
    {
        TestInstance a(router, "test.A");
        TestInstance b(router, "test.B");
        ids = {a.getInstId(), b.getInstId()};
    }
    // The name "test.B" became free when b was destroyed, but its id 3 did not: the new instance
    // gets 4.
    TestInstance c(router, "test.B");
    ids.push_back(c.getInstId());
    EXPECT_EQ(ids, (std::vector<uint64_t>{2, 3, 4}));
}

TEST(OpalRegistry, AFirstRegistrationIsAnsweredWhileAnAnswerToANotificationIsDropped) {
    rvx::OpalRouter router;
    // Registrations subscribe to OPAL_SHUTDOWN_LEAVE, or warn.
    rvx::OpalGlobalEvents events(router, nullptr);
    TestInstance a(router, "test.A");
    // Starts after the first instance has registered, so the output checked below belongs to the
    // notification and the second registration.
    testing::internal::CaptureStdout();
    // The global instance answers the notification with request id 0 and
    // instId 0: the words of a first registration's answer.
    a.notify(0, "instance_ping");
    // Takes the stray answer off the queue before the next registration, which must not be
    // confused by it.
    router.processPendingMessages(false);
    TestInstance b(router, "test.B");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(b.isRegistered());
}

TEST(OpalRegistry, RegisteringAgainWithFlagsZeroMakesTheReportingCallerTheDefault) {
    rvx::OpalRouter router;
    TestInstance a(router, "test.A");
    EXPECT_EQ(a.defaultCaller, &a.throwingCaller);
    // No flags means no throwing on errors, which is what changes the default caller.
    EXPECT_EQ(a.registerInstance("test.A", 0), E_ok);
    EXPECT_EQ(a.defaultCaller, &a.reportingCaller);
    // The second registration succeeds under the same name and brings a new id, so the instance
    // does not keep its 2.
    EXPECT_EQ(a.getInstId(), 3u);
}

TEST(OpalRegistry, UnregisteringRefusesTheFixedAndUnknownIds) {
    struct Case {
        uint64_t instId;
        OpalErrorCode code;
        const char* message;
    };
    // Instances 0 and 1 have a refusal of their own, different from that of an id nobody holds.
    const Case cases[] = {
        {0, E_unsupported_argument_value, "Instances 0 and 1 cannot be unregistered."},
        {1, E_unsupported_argument_value, "Instances 0 and 1 cannot be unregistered."},
        {77, E_unknown_instance_id, "Unknown instance id"},
    };
    rvx::OpalRouter router;
    TestInstance a(router, "test.A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instId);
        OpalOutgoingRequest request;
        request.beginRequest("instanceRegistry_unregisterInstance", 0);
        request.getParams().addU64(kTestAInstIdKey, c.instId);
        EXPECT_FALSE(a.reportingCaller.sendRequest(request));
        EXPECT_EQ(request.errorCode, c.code);
        EXPECT_EQ(request.errorMessage, c.message);
    }
    EXPECT_EQ(a.unregisterInstance(), E_ok);
    // Unregistering disconnects: the name is free again.
    a.setConnectionInterface(&router);
    EXPECT_EQ(a.registerInstance("test.A", 0), E_ok);
}

// Turns each entry into a string such as "2 test.B", so one comparison checks ids, names and
// order.
std::vector<std::string> names(const std::vector<InstanceInfo>& list) {
    std::vector<std::string> listed;
    for (const InstanceInfo& info : list) listed.push_back(std::to_string(info.instId) + " " + info.instName);
    return listed;
}

TEST(OpalRegistry, TheListIsInIdOrderWithTheGlobalInstanceAndFiltersByPrefix) {
    rvx::OpalRouter router;
    // Registered out of alphabetical order, so that a list sorted by name would not pass for one
    // sorted by id.
    TestInstance b(router, "test.B");
    TestInstance other(router, "other");
    TestInstance a(router, "test.A");
    std::vector<InstanceInfo> list;
    EXPECT_EQ(a.throwingCaller.instanceRegistry_getList(list, "", false), E_ok);
    EXPECT_EQ(names(list),
              (std::vector<std::string>{"0 framework.GlobalInstance", "2 test.B", "3 other", "4 test.A"}));
    // The prefix drops "other" and also the global instance, whose name starts with "framework.".
    EXPECT_EQ(a.throwingCaller.instanceRegistry_getList(list, "test.", false), E_ok);
    EXPECT_EQ(names(list), (std::vector<std::string>{"2 test.B", "4 test.A"}));
    EXPECT_EQ(a.getInstanceIdByPattern("test.B"), 2u);
}

TEST(OpalRegistry, GetPropertiesIsRefusedSoTheCallerFetchesEachInstancesProperties) {
    rvx::OpalRouter router;
    TestInstance a(router, "test.A");
    OpalOutgoingRequest request;
    request.beginRequest("instanceRegistry_getList", 0);
    // Even false is refused: it is the argument's name that is unsupported, whatever its value.
    request.getParams().addBool(kTestGetPropertiesKey, false);
    EXPECT_FALSE(a.reportingCaller.sendRequest(request));
    EXPECT_EQ(request.errorCode, E_unsupported_argument_name);
    EXPECT_EQ(request.errorMessage, "Unsupported argument");

    std::vector<InstanceInfo> list;
    // Asks for properties through the typed call, which succeeds even though the registry refuses
    // the argument.
    EXPECT_EQ(a.throwingCaller.instanceRegistry_getList(list, "", true), E_ok);
    // Has to hold before the entries are indexed below.
    ASSERT_EQ(names(list), (std::vector<std::string>{"0 framework.GlobalInstance", "2 test.A"}));
    EXPECT_EQ(list[0].properties.at("instName").getAsString(), "framework.GlobalInstance");
    EXPECT_EQ(list[1].properties.at("instId").getAsU64(), 2u);
    // Only checked for being there, as a process id differs from run to run.
    EXPECT_EQ(list[1].properties.count("pid"), 1u);
}

}  // namespace
