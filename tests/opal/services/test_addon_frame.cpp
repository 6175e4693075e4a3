// The add-on frame on a small add-on of two functions: registration at
// construction or attach, delegates with their default, and the handler
// shape (argument errors, own checks, delegate codes, results, notifications).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/records/opal_record_codec.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"
#include "tests/opal/instance/opal_test_fakes.h"
#include "tests/opal/services/addon_test_support.h"

namespace {

using namespace opal_services_test;

constexpr OpalPreEncodedKey kCount("count");
constexpr OpalPreEncodedKey kFlag("flag");
constexpr OpalPreEncodedKey kText("text");

// "test_echo" (count, flag) -> {"text"} and "test_reset" () -> Null.
class EchoAddon {
public:
    // The definition follows the class. As an initializer of a static member it may still take the
    // addresses of the private handlers.
    static const OpalAddonFunction<EchoAddon> kFunctions[2];

    explicit EchoAddon(OpalInstance* instance = nullptr) {
        if (instance) attach(instance);
    }
    // Registration hands out this, so the add-on has to stay at its address for as long as the
    // instance can call its functions.
    void attach(OpalInstance* instance) {
        // Set before registering, because the handlers answer through it. If registration throws
        // halfway, the functions already registered can still answer.
        instance_ = instance;
        registerAddonFunctions(*instance, this, kFunctions, "EchoAddon");
    }

    // Public so that the owning component can bind them, before or after attach: a handler
    // consults its delegate only when a request arrives.
    OpalDelegate<uint64_t, bool, std::string&> echoDelegate;
    OpalDelegate<> resetDelegate;

private:
    // Works in a fixed order: arguments, own check, delegate, answer. The argument getters have no
    // result to test here; a bad argument is expected to end the handler, so that the delegate is
    // not reached.
    void test_echo(OpalReceivedRequest& request) {
        uint64_t count = 0;
        // Stays false when the request has no flag, which agrees with the "defval" in the
        // function's description.
        bool flag = false;
        request.getMandatoryArgU64(kCount, count);
        request.getArgBool(kFlag, flag);
        if (count == 0) {
            answerError(*instance_, request, E_unsupported_argument_value, "Count must not be zero.");
            return;
        }
        std::string text;
        const OpalErrorCode code = echoDelegate(count, flag, text);
        // The lambda writes the result only for E_ok. With another code the text is dropped, even
        // if the delegate has already filled it: "{count:2}" with E_unaligned_access answers just
        // the error, not "abab".
        answerDelegateResult(*instance_, request, code, "Failed to echo.", [&](OpalWordJsonWriter& out) {
            RecordObjectWriter(out).addString(kText, text);
        });
    }
    void test_reset(OpalReceivedRequest& request) {
        const OpalErrorCode code = resetDelegate();
        // Spelled out by hand, since success here has no result object to write but a plain null.
        if (code != E_ok) {
            answerError(*instance_, request, code, "Failed to reset.");
            return;
        }
        answerNull(*instance_, request);
    }

    // Null until attach. The handlers dereference it unchecked, which holds because a request
    // reaches them only through an instance they were registered with.
    OpalInstance* instance_ = nullptr;
};

// The order of the entries matters to the tests below: test_echo is registered first, so it
// survives a clash over test_reset and is the one named when the whole table is registered again.
const OpalAddonFunction<EchoAddon> EchoAddon::kFunctions[2] = {
    {"test_echo", &EchoAddon::test_echo,
     R"({"description":"Echoes.","args":{"count":{"type":"NumberU64","description":"Repeats."},)"
     R"("flag":{"type":"Boolean","optional":true,"defval":false,"description":"Upper case."},)"
     R"("instId":{"type":"NumberU64","description":"Instance."}},)"
     R"("errors":["E_unsupported_argument_value"],"retval":{"type":"Object","description":"The text."}})"},
    {"test_reset", &EchoAddon::test_reset,
     R"({"description":"Resets.","args":{"instId":{"type":"NumberU64","description":"Instance."}},)"
     R"("errors":[],"retval":{"type":"Null","description":"Nothing."}})"},
};

// The component behind the delegates, reached through member stubs.
struct Component {
    OpalErrorCode echo(uint64_t count, bool flag, std::string& text) {
        calls.push_back("echo");
        // Appends whatever echoCode says, so a failing call leaves text behind for the handler to
        // discard. For example, count 3 with flag true gives "ABABAB".
        for (uint64_t i = 0; i < count; ++i) text += flag ? "AB" : "ab";
        return echoCode;
    }
    OpalErrorCode reset() {
        calls.push_back("reset");
        return E_ok;
    }
    OpalErrorCode echoCode = E_ok;
    // The names of the calls in order; the tests use it to tell whether a request got as far as
    // the delegate.
    std::vector<std::string> calls;
};

struct FrameFixture : AddonFixture {
    // The add-on is declared before the component, but binding in the constructor's body runs
    // after both exist. The target belongs to the base class and is thus ready when the add-on
    // attaches to it.
    FrameFixture() {
        addon.echoDelegate.bind<&Component::echo>(&component);
        addon.resetDelegate.bind<&Component::reset>(&component);
    }
    EchoAddon addon{&target};
    Component component;
};

TEST(AddonFrame, AnAddonWithoutInstanceRegistersNothingUntilAttach) {
    AddonFixture fixture;
    EchoAddon addon;
    EXPECT_FALSE(fixture.target.functionDecoder.hasFunction("test_echo"));
    EXPECT_EQ(fixture.call("test_reset").code, E_function_not_supported_by_instance);
    addon.attach(&fixture.target);
    // The delegate is still unbound, so this error comes from the add-on's own handler and shows
    // that the function is now registered.
    EXPECT_EQ(fixture.call("test_reset").text, "E_not_implemented: Failed to reset.");
}

// Another add-on that offers "test_reset" too.
class ResetAddon {
public:
    static const OpalAddonFunction<ResetAddon> kFunctions[1];

    explicit ResetAddon(OpalInstance* instance) : instance_(instance) {
        registerAddonFunctions(*instance, this, kFunctions, "ResetAddon");
    }
    // Counts the calls that land here, to show which of two add-ons owns the name "test_reset".
    int resets = 0;

private:
    void test_reset(OpalReceivedRequest& request) {
        ++resets;
        answerNull(*instance_, request);
    }
    OpalInstance* instance_;
};

const OpalAddonFunction<ResetAddon> ResetAddon::kFunctions[1] = {
    {"test_reset", &ResetAddon::test_reset,
     R"({"description":"Resets.","args":{},"errors":[],"retval":{"type":"Null","description":"Nothing."}})"},
};

TEST(AddonFrame, AttachRegistersInTableOrderAndKeepsWhatItRegisteredBeforeAFailure) {
    AddonFixture fixture;
    // Takes "test_reset" first, so that the attach below gets through its first entry and fails at
    // its second.
    ResetAddon registeredFirst(&fixture.target);
    Component component;
    EchoAddon addon;
    addon.echoDelegate.bind<&Component::echo>(&component);
    addon.resetDelegate.bind<&Component::reset>(&component);
    try {
        addon.attach(&fixture.target);
        FAIL() << "a name registered twice was accepted";
    } catch (const OpalInternalError& failure) {
        EXPECT_EQ(failure.getMessage(),
                  "OpalFunctionDecoder::registerFunction(test_reset): function is already registered");
    }
    // test_echo, registered before the failure, stays; test_reset keeps its
    // first entry.
    EXPECT_EQ(fixture.call("test_echo", "{count:2}").text, R"({"text":"abab"})");
    EXPECT_EQ(fixture.call("test_reset").text, "null");
    EXPECT_EQ(registeredFirst.resets, 1);
    // With "echo" as the only call, the component's reset was not reached, although its delegate
    // is bound.
    EXPECT_EQ(component.calls, std::vector<std::string>{"echo"});
}

TEST(AddonFrame, ASecondAttachToTheSameInstanceFailsAtItsFirstFunction) {
    FrameFixture fixture;
    try {
        // The fixture's add-on attached itself at construction, so already the first name of the
        // table is refused.
        fixture.addon.attach(&fixture.target);
        FAIL() << "the second attach was accepted";
    } catch (const OpalInternalError& failure) {
        EXPECT_EQ(failure.getMessage(),
                  "OpalFunctionDecoder::registerFunction(test_echo): function is already registered");
        EXPECT_EQ(failure.getErrorCode(), E_internal_error);
    }
}

TEST(AddonFrame, DelegatesThatWereNeverSetAnswerNotImplementedWithTheFunctionsMessage) {
    AddonFixture fixture;
    EchoAddon addon(&fixture.target);
    EXPECT_EQ(fixture.call("test_echo", "{count:1}").text, "E_not_implemented: Failed to echo.");
    EXPECT_EQ(fixture.call("test_reset").text, "E_not_implemented: Failed to reset.");
    std::string untouched = "kept";
    // Called directly, the default returns its code and leaves the reference argument alone; a
    // handler can't count on its output being cleared.
    EXPECT_EQ(addon.echoDelegate(1, true, untouched), E_not_implemented);
    EXPECT_EQ(untouched, "kept");
    // Resetting a delegate that was not bound before is allowed and leaves its object null.
    addon.echoDelegate.reset();
    EXPECT_EQ(addon.echoDelegate.object(), nullptr);
}

TEST(AddonFrame, HandlersAnswerArgumentErrorsOwnChecksAndDelegateCodes) {
    struct Case {
        const char* params;
        OpalErrorCode echoCode;
        const char* answer;
        bool delegateCalled;
    };
    const Case cases[] = {
        {"{count:3,flag:true}", E_ok, R"({"text":"ABABAB"})", true},
        // Booleans also come as the numbers 0 and 1.
        {"{count:1,flag:1}", E_ok, R"({"text":"AB"})", true},
        {"{flag:true}", E_ok, R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"count"})",
         false},
        {"{count:'x'}", E_ok,
         R"(E_argument_type_mismatch: Cannot convert non-numeric type to Number. {"name":"count"})", false},
        {"{count:1,flag:'x'}", E_ok,
         R"(E_argument_type_mismatch: Cannot convert value to bool. {"name":"flag"})", false},
        {"{count:0}", E_ok, "E_unsupported_argument_value: Count must not be zero.", false},
        {"{count:2}", E_unaligned_access, "E_unaligned_access: Failed to echo.", true},
        // The decoder's check of undeclared arguments is off.
        {"{count:1,colour:'red'}", E_ok, R"({"text":"ab"})", true},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so that calls starts empty and its size tells about this
        // request alone.
        FrameFixture fixture;
        fixture.component.echoCode = c.echoCode;
        EXPECT_EQ(fixture.call("test_echo", c.params).text, c.answer) << c.params;
        EXPECT_EQ(fixture.component.calls.size(), c.delegateCalled ? 1u : 0u) << c.params;
    }
}

TEST(AddonFrame, ANotificationIsAnsweredWithIdsZeroThroughTheSendInterface) {
    OpalInstance instance(nullptr, std::string(), 0);
    opal_instance_test::CapturingInterface sent;
    instance.sendInterface = &sent;
    Component component;
    EchoAddon addon(&instance);
    addon.echoDelegate.bind<&Component::echo>(&component);
    // Passes the message straight to the decoder instead of using the fixture's call(), because
    // the answer has to be picked up at the send interface. The message has no id, which makes it
    // a notification.
    instance.functionDecoder.opalHandleMessage(
        opal_instance_test::messageWords("{jsonrpc:'2.0',method:'test_echo',params:{instId:3,count:1}}")
            .data());
    // Ends the test when nothing was sent, since the next line takes the first message.
    ASSERT_EQ(sent.messages.size(), 1u);
    const Words& response = sent.messages[0];
    EXPECT_EQ(response[0] >> 56, 0xE2u);
    EXPECT_EQ(response[1], 0u);  // request id
    EXPECT_EQ(response[2], 0u);  // caller
    EXPECT_EQ(response[3], 0u);  // E_ok
    // The result begins at word 4, behind the header word and the three words checked above.
    EXPECT_EQ(wordJsonToJsonText(response.data() + 4, Compact), R"({"text":"ab"})");
}

}  // namespace
