// Semihosting calls: reported, offered to the call-extension clients in
// turn, answered only by the client they are offered to, and ended when the
// offered stream or the add-on goes or the program shuts down.
#include <gtest/gtest.h>

#include <memory>

#include "opal/control/opal_shutdown_signal.h"
#include "opal/core/opal_error_exception.h"
#include "tests/opal/control/semihosting_test_support.h"

namespace {

using namespace opal_control_test;

using CallResult = std::pair<bool, uint64_t>;

// The extension on, a synchronous extension stream for each client.
struct ExtensionFixture : SemihostingFixture {
    // The extension is switched on before the streams to its source are opened. Both are
    // synchronous, as a stream of this source cannot be enabled otherwise.
    ExtensionFixture() {
        addon.enableCallExtension();
        firstEsId = open(first, kCallExtensionId, "syncEc:true");
        secondEsId = open(second, kCallExtensionId, "syncEc:true");
    }
    // What each client does when offered a call; the one asked first gets
    // answers[0].
    void answerInTurn(std::vector<std::function<void(Receiver&)>> answers) {
        turns = std::move(answers);
        for (Receiver* client : {&first, &second}) {
            // Both clients share one index into turns, so the answers follow the order in which
            // the clients are asked, whichever comes first. Tests that care take the offered
            // client from the argument.
            client->onCallback = [this, client](OpalReceivedRequest&) {
                // The index moves on before the turn runs, so an offer made during a turn gets the
                // next entry. An offer beyond the last entry is counted nowhere and stays
                // unanswered by the script.
                if (asked < turns.size()) turns[asked++](*client);
            };
        }
    }
    std::function<void(Receiver&)> reply(const char* method, const std::string& retval = "") {
        // The pointer in method is captured as it is, so callers must pass text that outlives the
        // call, such as a literal. An accepted answer is recorded as "null".
        return [this, method, retval](Receiver& client) {
            replies.push_back(answerCall(client, method, retval).text);
        };
    }

    uint64_t firstEsId = 0;
    uint64_t secondEsId = 0;
    std::vector<std::function<void(Receiver&)>> turns;
    size_t asked = 0;
    std::vector<std::string> replies;
};

TEST(SemihostingCall, BeforeTheExtensionACallIsOnlyReported) {
    SemihostingFixture f;
    const uint64_t esId = f.open(f.first, kCallId);
    EXPECT_EQ(f.addon.semihostingCall(0x100, 7), CallResult(false, 0));
    // This stream is not synchronous, so its callback is delivered here, after the call has
    // already returned not handled. The operation 0x100 appears as 256 in the fields.
    f.services.router.drainCurrentThread();
    EXPECT_EQ(SemihostingFixture::taken(f.first),
              std::vector<std::string>{eventParams(f.first.getInstId(), esId, f.target.getInstId(),
                                                   R"("OPERATION":256,"PARAMETER":7)")});
    // Without the extension the target does not offer the answering functions at all.
    EXPECT_EQ(f.answerCall(f.first, "semihosting_return", "1").code, E_function_not_supported_by_instance);
}

TEST(SemihostingCall, ClientsAreAskedInTurnUntilOneReturns) {
    const struct {
        const char* what;
        std::vector<const char*> methods;
        CallResult result;
    } cases[] = {
        {"notImplemented, then return 7", {"semihosting_notImplemented", "semihosting_return"}, {true, 7}},
        {"both notImplemented", {"semihosting_notImplemented", "semihosting_notImplemented"}, {false, 0}},
        {"the first returns", {"semihosting_return"}, {true, 7}},
    };
    for (const auto& c : cases) {
        ExtensionFixture f;
        std::vector<std::function<void(Receiver&)>> answers;
        // The retval 7 is sent with semihosting_notImplemented too, where it has no effect: two
        // such answers give {false, 0}.
        for (const char* method : c.methods) answers.push_back(f.reply(method, "7"));
        f.answerInTurn(answers);
        EXPECT_EQ(f.addon.semihostingCall(0x100, 3), c.result) << c.what;
        // One "null" per scripted method means that each answer was accepted.
        EXPECT_EQ(f.replies, std::vector<std::string>(c.methods.size(), "null")) << c.what;
        EXPECT_EQ(f.addon.callState(), OpalInstanceSemihosting::kIdle) << c.what;
    }
}

TEST(SemihostingCall, OnlyTheOfferedClientAnswersAndAMissingRetvalLeavesTheCallOffered) {
    ExtensionFixture f;
    f.answerInTurn({[&](Receiver& offered) {
        // The test does not assume which client is asked first.
        Receiver& other = &offered == &f.first ? f.second : f.first;
        f.replies.push_back(f.answerCall(other, "semihosting_return", "9").text);
        f.replies.push_back(f.answerCall(f.client, "semihosting_notImplemented").text);
        // The missing retval is reported as an argument error and does not end the call, so the
        // next answer, 5, is still accepted. After that the call is over and 6 is unprompted.
        f.replies.push_back(f.answerCall(offered, "semihosting_return").text);
        f.replies.push_back(f.answerCall(offered, "semihosting_return", "5").text);
        f.replies.push_back(f.answerCall(offered, "semihosting_return", "6").text);
    }});
    EXPECT_EQ(f.addon.semihostingCall(1, 2), CallResult(true, 5));
    EXPECT_EQ(f.replies, (std::vector<std::string>{
                             "E_invalid_context: Unprompted semihosting_return() call.",
                             "E_invalid_context: Unprompted semihosting_notImplemented() call.",
                             "E_missing_mandatory_argument: Missing mandatory argument.",
                             "null",
                             "E_invalid_context: Unprompted semihosting_return() call.",
                         }));
    // The client that may have been offered the call has no lasting right to answer once the call
    // has returned.
    EXPECT_EQ(f.answerCall(f.first, "semihosting_return", "1").text,
              "E_invalid_context: Unprompted semihosting_return() call.");
}

TEST(SemihostingCall, ExtensionStreamsMustBeSynchronousAndStayWhileACallIsOffered) {
    ExtensionFixture f;
    // Created disabled and without syncEc, which is allowed. The requirement takes effect when the
    // stream is enabled.
    const uint64_t lazy = f.open(f.first, kCallExtensionId, "disable:true");
    const std::string esId = "{esId:" + std::to_string(lazy) + "}";
    EXPECT_EQ(f.call("eventStream_enable", esId).code, E_error_enabling_event_stream);
    f.answerInTurn({[&](Receiver& offered) {
        // Tried from inside the offer, where disabling is refused. The same request succeeds at
        // the end of the test, once the call is over.
        f.replies.push_back(f.call("eventStream_disable", "{esId:" + std::to_string(f.firstEsId) + "}").text);
        f.replies.push_back(f.answerCall(offered, "semihosting_return", "1").text);
    }});
    EXPECT_EQ(f.addon.semihostingCall(1, 2), CallResult(true, 1));
    ASSERT_EQ(f.replies.size(), 2u);
    // Finding the code at position 0 checks how the text starts and leaves the rest of the message
    // open.
    EXPECT_EQ(f.replies[0].rfind("E_error_disabling_event_stream", 0), 0u) << f.replies[0];
    EXPECT_EQ(f.call("eventStream_disable", "{esId:" + std::to_string(f.firstEsId) + "}").text, "null");
}

TEST(SemihostingCall, AnOfferedStreamDestroyedPassesTheCallOn) {
    ExtensionFixture f;
    f.answerInTurn({
        // As the registry watch does when the client leaves; a client's
        // eventStream_destroy is refused while the call is offered.
        [&](Receiver& offered) {
            const uint64_t esId = &offered == &f.first ? f.firstEsId : f.secondEsId;
            EXPECT_EQ(f.destroy(esId).code, E_error_disabling_event_stream);
            // Calling the event add-on directly removes the stream that the request above could
            // not. The call then goes to the other client, whose 7 becomes the result, and asked
            // reaches 2.
            f.events.destroyStream(esId);
        },
        f.reply("semihosting_return", "7"),
    });
    EXPECT_EQ(f.addon.semihostingCall(1, 2), CallResult(true, 7));
    EXPECT_EQ(f.asked, 2u);
}

TEST(SemihostingCall, StreamsOutliveTheirAddOnAndAreNeverEnabledAgain) {
    AddonFixture f;
    OpalInstanceEvent events{&f.target};
    // Held by pointer so that it can be destroyed while the event add-on and its streams live on.
    auto addon = std::make_unique<OpalInstanceSemihosting>(&f.target, &events);
    addon->enableCallExtension();
    Receiver client{f.services.router, "test.first"};
    std::vector<uint64_t> esIds;
    // One synchronous call-extension stream and one plain output stream, so both kinds are tried
    // without their add-on.
    for (const char* params : {"evSrcId:4,syncEc:true", "evSrcId:2"}) {
        const Answer created =
            f.call("eventStream_create",
                   "{" + std::string(params) + ",ecInstId:" + std::to_string(client.getInstId()) + "}");
        // Stops the test here on failure, since the error text could not be parsed as a number
        // below.
        ASSERT_EQ(created.code, E_ok) << created.text;
        esIds.push_back(std::stoull(created.text));
    }
    // From here on the event add-on must handle the streams without the semihosting add-on:
    // disabling and destroying still work, but enabling fails.
    addon.reset();
    for (uint64_t esId : esIds) {
        const std::string id = "{esId:" + std::to_string(esId) + "}";
        EXPECT_EQ(f.call("eventStream_disable", id).text, "null");
        EXPECT_EQ(f.call("eventStream_enable", id).code, E_error_enabling_event_stream);
        EXPECT_EQ(f.call("eventStream_destroy", id).text, "null");
    }
}

TEST(SemihostingCall, ShutdownEndsAnOfferedCallAsNotHandled) {
    // Run in a child process so that the raised shutdown signal does not reach the other tests.
    inChildProcess([] {
        ExtensionFixture f;
        // The offered client raises the signal and sends no answer, so the shutdown is what ends
        // the call. The count of 1 shows that the second client is not asked afterwards.
        f.answerInTurn({[](Receiver&) { raiseShutdownSignal(); }});
        EXPECT_EQ(f.addon.semihostingCall(1, 2), CallResult(false, 0));
        EXPECT_EQ(f.asked, 1u);
    });
}

TEST(SemihostingCall, ASecondCallDuringACallIsRefused) {
    ExtensionFixture f;
    f.answerInTurn({[&](Receiver& offered) {
        try {
            // Made while the outer call is still offered. The exception is caught inside the
            // callback, so it does not pass through the outer call.
            f.addon.semihostingCall(3, 4);
            ADD_FAILURE() << "nested call accepted";
        } catch (const OpalInternalError& error) {
            EXPECT_EQ(error.getMessage(),
                      "Cannot perform a semihosting call while another semihosting call is in progress.");
        }
        // The refused call leaves the outer one untouched, so its client can still answer it, and
        // 2 is the result.
        f.answerCall(offered, "semihosting_return", "2");
    }});
    EXPECT_EQ(f.addon.semihostingCall(1, 2), CallResult(true, 2));
}

}  // namespace
