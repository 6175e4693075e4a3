// The function decoder: registration, dispatch of requests and responses,
// the argument check, its built-in functions and entries removed while a call
// runs through them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_function_decoder.h"
#include "opal/json/opal_json_printer.h"
#include "opal/records/opal_function_info.h"
#include "opal_test_fakes.h"

using namespace opal::r0main;
using namespace opal_instance_test;

namespace {

// Handlers of a test class, each a std::function set by the test.
class Handlers {
public:
    // Registrations take the address of this one method, so a test can exchange body between calls
    // without registering again.
    void run(OpalReceivedRequest& request) { body(request); }
    // Has to be set before a request reaches run, since calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(OpalReceivedRequest&)> body;
};

// Declares count besides instId, so the argument check has a declared name to accept and near
// misses such as coun and counts to refuse. Tests also search listings for the description to tell
// this entry from a built-in.
const char kPlainInfo[] =
    "{description:'A test function.',args:{instId:{type:'NumberU64'},count:{type:'NumberU64'}},"
    "errors:[],retval:{type:'Null'}}";

// A decoder with a capturing send interface and response handler.
class DecoderFixture : public ::testing::Test {
protected:
    // The body runs after all members are constructed, so connect can hand out the addresses of
    // sent and responses although they are declared after the decoder.
    DecoderFixture() { connect(decoder); }

    // Also used for decoders that a test creates itself; their answers land in the same sent list
    // as those of the fixture's decoder.
    void connect(OpalFunctionDecoder& target) {
        target.setOpalInterface(&sent);
        target.forwardResponsesTo(&responses);
    }
    // Delivers the message and returns the compact text of the one message
    // sent, or "" when nothing was sent.
    std::string deliver(OpalFunctionDecoder& target, const std::string& message) {
        // Drops the messages of earlier deliveries, so that the count below covers this one alone.
        // References into sent.messages taken before this call become invalid.
        sent.messages.clear();
        const Words words = messageWords(message);
        target.opalHandleMessage(words.data());
        if (sent.messages.empty()) return std::string();
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(sent.messages.size(), 1u);
        return compactText(sent.messages.back());
    }
    std::string deliver(const std::string& message) { return deliver(decoder, message); }
    void registerHandler(const std::string& name, const std::string& info = kPlainInfo) {
        decoder.registerFunction(&handlers, name, &Handlers::run, info, "Handlers");
    }

    // Declared before the decoder, which is given its address, so it is constructed earlier and
    // destroyed later.
    OpalLogger logger{"decoder"};
    OpalFunctionDecoder decoder{&logger, nullptr};
    CapturingInterface sent;
    CapturingInterface responses;
    Handlers handlers;
};

// A request to instance 5 from instance 2, id 0x200000009.
std::string requestTo(const std::string& method, const std::string& params = "instId:5") {
    // The upper 32 bits hold the sender's instance and the lower ones its counter: 2 * 4294967296
    // + 9 = 8589934601, the decimal id in the expected answers.
    return "{jsonrpc:'2.0',id:0x200000009,method:'" + method + "',params:{" + params + "}}";
}

// Having no id is what makes this a notification; errors then have nobody to go to and are logged.
std::string notificationTo(const std::string& method, const std::string& params = "instId:5") {
    return "{jsonrpc:'2.0',method:'" + method + "',params:{" + params + "}}";
}

const std::string kOkNull = R"({"jsonrpc":"2.0","id":8589934601,"result":null})";

// data is JSON text that is inserted as it stands, so a string needs its own quotes. When it is
// empty the answer has no data member at all.
std::string errorAnswer(OpalErrorCode code, const std::string& message,
                        const std::string& data = std::string()) {
    return R"({"jsonrpc":"2.0","id":8589934601,"error":{"code":)" + std::to_string(code) + R"(,"message":")" +
           message + "\"" + (data.empty() ? "" : ",\"data\":" + data) + "}}";
}

// --- Registration -----------------------------------------------------------

TEST_F(DecoderFixture, RegistersDescriptionsAndRefusesASecondRegistration) {
    handlers.body = [](OpalReceivedRequest& request) { request.setOkResponse(); };
    registerHandler("f");
    try {
        decoder.registerFunction(&handlers, "f", &Handlers::run, "{description:'other'}", "Handlers");
        FAIL() << "second registration accepted";
    } catch (const OpalInternalError& error) {
        EXPECT_EQ(error.getErrorCode(), E_internal_error);
        EXPECT_EQ(error.getMessage(),
                  "OpalFunctionDecoder::registerFunction(f): function is already registered");
    }
    // The entry still shows its first description, so the refused registration changed nothing.
    EXPECT_NE(deliver(requestTo("instance_getFunctionInfo", "instId:5,prefix:'f'")).find("A test function."),
              std::string::npos);
}

// Descriptions are shared by their text, also when a buffer that held one
// holds another at the same address.
TEST_F(DecoderFixture, ADescriptionRewrittenInPlaceIsReadAnew) {
    // The array is sized by this text, and the replacement has the same length: 26 characters and
    // the terminating null. The copy therefore fills it exactly, and sizeof text is right for
    // both.
    char text[] = "{description:'first text'}";
    decoder.registerFunction(&handlers, "f1", &Handlers::run, text, "Handlers");
    std::memcpy(text, "{description:'other text'}", sizeof text);
    decoder.registerFunction(&handlers, "f2", &Handlers::run, text, "Handlers");
    const std::string listed = deliver(requestTo("instance_getFunctionInfo", "instId:5,prefix:'f'"));
    // Had the text been recognised by its address, f2 would show the description of f1.
    EXPECT_NE(listed.find("\"f1\":{\"description\":\"first text\"}"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"f2\":{\"description\":\"other text\"}"), std::string::npos) << listed;
}

TEST_F(DecoderFixture, DescriptionTextsThatDoNotParse) {
    // registered tells whether the entry exists afterwards. Text after a complete value is logged
    // but the entry is kept, while a value that cannot be read is logged, thrown and leaves no
    // entry.
    struct Case {
        const char* name;
        const char* info;
        bool registered;
    };
    const Case cases[] = {
        {"garbage", "{description:", false},
        {"empty", "", false},
        {"trailing", "{description:'kept'} junk", true},
    };
    for (const Case& c : cases) {
        // Captured per case, so that the log of each one starts at position 0.
        testing::internal::CaptureStdout();
        bool threw = false;
        try {
            registerHandler(c.name, c.info);
        } catch (const OpalErrorWordJsonEncodingError&) {
            threw = true;
        }
        const std::string log = capturedStdout();
        EXPECT_EQ(threw, !c.registered) << c.name;
        EXPECT_EQ(decoder.hasFunction(c.name), c.registered) << c.name;
        // rfind with position 0 can only match at the very start, which makes this a test for a
        // prefix. "Handlers" in it is the owner name passed at registration.
        EXPECT_EQ(
            log.rfind(std::string("Handlers:Error:Error while parsing FunctionInfo JSON for function '") +
                          c.name + "':\n",
                      0),
            0u)
            << log;
    }
    EXPECT_EQ(deliver(requestTo("instance_getFunctionInfo", "instId:5,prefix:'trailing'")),
              R"({"jsonrpc":"2.0","id":8589934601,"result":{"trailing":{"description":"kept"}}})");
}

// --- Dispatch ---------------------------------------------------------------

TEST_F(DecoderFixture, UnknownFunctionIsAnsweredOrLogged) {
    EXPECT_EQ(
        deliver(requestTo("nothing")),
        errorAnswer(E_function_not_supported_by_instance,
                    "OpalFunctionDecoder::opalHandleRequest(): Function 'nothing' not supported by instance "
                    "instId=5"));
    // The name a peer gave reaches the log escaped, an ESC and a byte that
    // starts no UTF-8 sequence too.
    testing::internal::CaptureStdout();
    // Without an id there is no answer to carry the error, so the text with the peer's bytes ends
    // up in the log.
    EXPECT_EQ(deliver(notificationTo("no\x1b[2Jthing\xff")), "");
    const std::string log = capturedStdout();
    EXPECT_EQ(log.rfind("decoder:Error:Caught exception in OpalFunctionDecoder::opalHandleRequest(): ", 0),
              0u);
    EXPECT_NE(log.find("Function 'no\\u001b[2Jthing\\ufffd' not supported by instance instId=5"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nCall was: "), std::string::npos);
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    EXPECT_TRUE(isValidUtf8(log)) << log;
}

// A debugger can send failing notifications without end: one line per 10 s,
// with at most 1 KiB of the call, cut before a character, not inside one.
TEST_F(DecoderFixture, FailingNotificationsAreLoggedAtMostOncePer10s) {
    // Three-byte characters from an offset that puts the 1024th byte of the
    // call's text inside one.
    std::string junk;
    // 1500 characters of three bytes make 4500 bytes, far beyond the 1 KiB of the call that may be
    // logged.
    for (int n = 0; n < 1500; ++n) junk += "\xE2\x82\xAC";
    std::string call;
    // Each pad character shifts the three-byte characters by one byte, so among three successive
    // offsets there is one that puts byte 1024 inside a character. The loop stops at the first.
    for (int pad = 0; pad < 3 && call.empty(); ++pad) {
        const std::string candidate =
            notificationTo("nothing", "instId:5,junk:'" + std::string(pad, 'j') + junk + "'");
        const std::string text = wordJsonToJsonText(messageWords(candidate).data(), Annotated);
        // UTF-8 continuation bytes have 10 as their top two bits; a cut in front of such a byte
        // would split a character.
        if ((text[1024] & 0xC0) == 0x80) call = candidate;
    }
    ASSERT_FALSE(call.empty());
    testing::internal::CaptureStdout();
    // The calls follow each other well within 10 s, so only the first may be logged.
    for (int n = 0; n < 100; ++n) EXPECT_EQ(deliver(call), "");
    const std::string log = capturedStdout();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "one line and its call";
    // Room for the 1 KiB of the call and the error line before it, but not for the 4500 bytes of
    // the whole call.
    EXPECT_LT(log.size(), 2048u);
    EXPECT_NE(log.find("..."), std::string::npos);
    EXPECT_TRUE(isValidUtf8(log)) << log;
}

TEST_F(DecoderFixture, WithoutSendInterfaceErrorsAreLogged) {
    // This request has an id and would be answered, but with no interface to send through its
    // error takes the way of a failing notification, into the log.
    decoder.setOpalInterface(nullptr);
    testing::internal::CaptureStdout();
    const Words request = messageWords(requestTo("nothing"));
    decoder.opalHandleMessage(request.data());
    EXPECT_NE(capturedStdout().find("Caught exception in OpalFunctionDecoder::opalHandleRequest()"),
              std::string::npos);
    EXPECT_TRUE(sent.messages.empty());
}

TEST_F(DecoderFixture, ResponsesGoToTheResponseHandlerUnchanged) {
    const Words response = responseWords(0x200000009, "result:7");
    // Created without connect, so it has no response handler; the exception then goes to whoever
    // delivered the message.
    OpalFunctionDecoder unconnected(&logger, nullptr);
    try {
        unconnected.opalHandleMessage(response.data());
        FAIL() << "response accepted without handler";
    } catch (const OpalInternalError& error) {
        EXPECT_EQ(error.getMessage(),
                  "OpalFunctionDecoder::opalHandleResponse() called but no local response handler was set "
                  "(forwardResponsesTo() was not called)");
    }
    decoder.opalHandleMessage(response.data());
    ASSERT_EQ(responses.messages.size(), 1u);
    // Equal word for word: the decoder neither rewrites a response nor looks for a request with
    // its id.
    EXPECT_EQ(responses.messages[0], response);
    // Anything that is no request header takes the response branch.
    const Words notAMessage = {0xB000000000000002ULL, 0};
    // The handler copies as many words as the header states, so the array must be at least as long
    // as its first word claims.
    decoder.opalHandleMessage(notAMessage.data());
    EXPECT_EQ(responses.messages.size(), 2u);
}

TEST_F(DecoderFixture, MalformedRequestsThrowAndSendNothing) {
    const Words valid = messageWords(requestTo("x"));
    Words noParams(valid.begin(), valid.begin() + 4);
    // The low 48 bits of the header are the length in words. They are set to 4 to match the
    // shortened copy; otherwise the header would claim words that the vector does not have.
    noParams[0] = (valid[0] & ~wordjson::kLow48) | 4;
    Words numberMethod = valid;
    // Word 3 is where the method name starts; a plain number there is not a string.
    numberMethod[3] = 7;
    for (const Words* words : {&noParams, &numberMethod}) {
        try {
            decoder.opalHandleMessage(words->data());
            // Records the failure without leaving the test, so the second message is still tried.
            ADD_FAILURE() << "accepted";
        } catch (const OpalErrorException& error) {
            EXPECT_EQ(error.getErrorCode(), E_malformatted_request);
            EXPECT_EQ(error.getMessage(), kMalformattedRequestMessage);
        }
    }
    // The requests have ids, but a message that cannot be opened gets no error response; the
    // exception is the only result.
    EXPECT_TRUE(sent.messages.empty());
}

TEST_F(DecoderFixture, NotificationToABuiltinIsExecutedAndStillAnswered) {
    // The first 34 characters end with the brace that opens the result, so the comparison does not
    // depend on the listing. The id is 0 because the notification brought none.
    EXPECT_EQ(
        deliver(notificationTo("instance_getFunctionInfo", "instId:5,prefix:'instance_check'")).substr(0, 34),
        R"({"jsonrpc":"2.0","id":0,"result":{)");
}

TEST_F(DecoderFixture, HandlerExceptionsBecomeErrorResponses) {
    struct Case {
        const char* name;
        std::string data;
        std::string expected;
    };
    const Case cases[] = {
        {"json data", "{name:'x'}", errorAnswer(E_io_error, "broken", R"({"name":"x"})")},
        // Data that is no JSON: the answer goes without it.
        {"bad data", "{name:", errorAnswer(E_io_error, "broken")},
        {"no data", "", errorAnswer(E_io_error, "broken")},
    };
    // Registered once for all cases; only the body changes from case to case.
    registerHandler("fails");
    for (const Case& c : cases) {
        // The captured references to c and the test's locals hold because the body is called
        // within the same pass of the loop.
        handlers.body = [&](OpalReceivedRequest&) {
            throw OpalErrorExceptionString(E_io_error, "broken", c.data);
        };
        EXPECT_EQ(deliver(requestTo("fails")), c.expected) << c.name;
    }
}

// --- Argument check ---------------------------------------------------------

struct EnvCase {
    // The value of OPAL_CHECK_UNSUPPORTED_ARGUMENTS while the decoder is constructed.
    const char* value;  // null: unset
    bool checks;
};

class ArgumentCheckEnv : public DecoderFixture, public ::testing::WithParamInterface<EnvCase> {};

TEST_P(ArgumentCheckEnv, SwitchesTheCheckPerDecoder) {
    if (GetParam().value) {
        setenv("OPAL_CHECK_UNSUPPORTED_ARGUMENTS", GetParam().value, 1);
    } else {
        unsetenv("OPAL_CHECK_UNSUPPORTED_ARGUMENTS");
    }
    OpalFunctionDecoder checked(&logger, nullptr);
    // Removed before the request is delivered: the decoder must keep what it found at
    // construction, and later tests must not inherit the setting.
    unsetenv("OPAL_CHECK_UNSUPPORTED_ARGUMENTS");
    connect(checked);
    const std::string answer =
        deliver(checked, requestTo("instance_getFunctionInfo", "instId:5,prefix:'x',bogus:1"));
    if (GetParam().checks) {
        EXPECT_EQ(answer,
                  errorAnswer(E_unsupported_argument_name, "Unsupported argument", R"({"name":"bogus"})"));
    } else {
        // The prefix x matches no function, so the ignored argument leaves a plain empty listing.
        EXPECT_EQ(answer, R"({"jsonrpc":"2.0","id":8589934601,"result":{}})");
    }
}

// A number other than zero switches the check on, also with 0x or a leading zero. Zero in either
// notation, text that is no number and an unset variable leave it off.
INSTANTIATE_TEST_SUITE_P(Values, ArgumentCheckEnv,
                         ::testing::Values(EnvCase{"1", true}, EnvCase{"0x10", true}, EnvCase{"010", true},
                                           EnvCase{"0", false}, EnvCase{"0x0", false}, EnvCase{"yes", false},
                                           EnvCase{nullptr, false}));

TEST_F(DecoderFixture, ArgumentCheckComparesNamesOnly) {
    setenv("OPAL_CHECK_UNSUPPORTED_ARGUMENTS", "1", 1);
    OpalFunctionDecoder checked(&logger, nullptr);
    unsetenv("OPAL_CHECK_UNSUPPORTED_ARGUMENTS");
    connect(checked);
    int calls = 0;
    // The handler sends its own response: setOkResponse fills it in and finishResponse delivers it
    // to sent. Without the second step deliver would return an empty text.
    handlers.body = [&](OpalReceivedRequest& request) {
        ++calls;
        request.setOkResponse();
        request.finishResponse(sent);
    };
    checked.registerFunction(&handlers, "plain", &Handlers::run, kPlainInfo, "Handlers");
    checked.registerFunction(&handlers, "bare", &Handlers::run, "{description:'no args'}", "Handlers");
    // The number 7 is valid JSON, so registration succeeds. Only the check, which needs an object
    // to look for args in, fails on it when the function is called.
    checked.registerFunction(&handlers, "scalar", &Handlers::run, "7", "Handlers");
    struct Case {
        const char* method;
        const char* params;
        std::string answer;
    };
    // A string for the numeric count passes, since types are not compared. counts and coun show
    // that a name must match in full. A description without args still admits instId but nothing
    // else.
    const Case cases[] = {
        {"plain", "instId:5", kOkNull},
        {"plain", "instId:5,count:'not a number'", kOkNull},
        {"plain", "instId:5,counts:1",
         errorAnswer(E_unsupported_argument_name, "Unsupported argument", R"({"name":"counts"})")},
        {"plain", "instId:5,coun:1",
         errorAnswer(E_unsupported_argument_name, "Unsupported argument", R"({"name":"coun"})")},
        {"bare", "instId:5", kOkNull},
        {"bare", "instId:5,count:1",
         errorAnswer(E_unsupported_argument_name, "Unsupported argument", R"({"name":"count"})")},
        {"scalar", "instId:5",
         errorAnswer(
             E_internal_error,
             "OpalWordJsonReader::init(OpalValue&) called for type other than array, object or message.")},
    };
    int expectedCalls = 0;
    for (const Case& c : cases) {
        // Adds 1 for the cases that are answered with success, three of the seven. The comparison
        // after the loop then shows that no refused call reached the handler.
        expectedCalls += c.answer == kOkNull;
        EXPECT_EQ(deliver(checked, requestTo(c.method, c.params)), c.answer) << c.method << " " << c.params;
    }
    EXPECT_EQ(calls, expectedCalls);
}

// --- Built-in functions -----------------------------------------------------

TEST_F(DecoderFixture, CheckFunctionSupport) {
    // With no args in its description, asking for the function alone gives true, but asking for
    // its arguments is an error rather than false.
    registerHandler("bare", "{description:'no args'}");
    struct Case {
        const char* functions;
        std::string answer;
    };
    const std::string yes = R"({"jsonrpc":"2.0","id":8589934601,"result":true})";
    const std::string no = R"({"jsonrpc":"2.0","id":8589934601,"result":false})";
    // An element asks for a function and optionally for some of its arguments, in any order; an
    // empty list asks for nothing and is true. A missing function or argument gives false, whereas
    // an element of the wrong shape gives an error.
    const Case cases[] = {
        {"[]", yes},
        {"[{name:'instance_getFunctionInfo',args:['prefix','instId']}]", yes},
        {"[{name:'instance_getFunctionInfo'},{name:'instance_ping'}]", no},
        {"[{name:'instance_getFunctionInfo',args:['prefix','suffix']}]", no},
        {"[{name:'instance_getFunctionInfo',args:[]}]", yes},
        // An element after the one that decided is not read.
        {"[{name:'unknown'},7]", no},
        {"[{name:'bare',args:['x']}]",
         errorAnswer(E_unknown_member, "Unknown object member.", R"({"name":"args"})")},
        {"[{name:'bare'}]", yes},
        // Failures inside an element keep the reader's codes.
        {"['x']", errorAnswer(E_type_mismatch, "Expected object.")},
        {"[{args:[]}]", errorAnswer(E_unknown_member, "Unknown object member.", R"({"name":"name"})")},
        {"7", errorAnswer(E_argument_type_mismatch, "Expected array.", R"({"name":"functions"})")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deliver(requestTo("instance_checkFunctionSupport",
                                    std::string("instId:5,functions:") + c.functions)),
                  c.answer)
            << c.functions;
    }
    EXPECT_EQ(
        deliver(requestTo("instance_checkFunctionSupport")),
        errorAnswer(E_missing_mandatory_argument, "Missing mandatory argument.", R"({"name":"functions"})"));
}

// The names of the Object members of a getFunctionInfo answer, in order.
std::vector<std::string> listedFunctions(const Words& answer) {
    OpalWordJsonReader reader(answer.data(), answer.data() + answer.size());
    OpalWordJsonResponseReader response = reader.beginResponse();
    // The result value starts three words after the request id. The reader must stand there before
    // beginObject opens it.
    reader.setPosition(response.getRequestIdPosition() + 3);
    std::vector<std::string> names;
    OpalWordJsonObjectReader object = reader.beginObject();
    std::string name;
    while (reader.getPosition() < object.getEnd()) {
        reader.readString(name, true);
        // Steps over the description, so that the next pass begins at a key again.
        reader.skipValue();
        names.push_back(name);
    }
    return names;
}

TEST_F(DecoderFixture, GetFunctionInfoListsByPrefixInNameOrder) {
    registerHandler("a_function");
    deliver(requestTo("instance_getFunctionInfo", "instId:5,prefix:'instance_check'"));
    EXPECT_EQ(listedFunctions(sent.messages.back()),
              std::vector<std::string>{"instance_checkFunctionSupport"});
    // Without a prefix everything is listed, and the test's own function is sorted in among the
    // built-in ones.
    deliver(requestTo("instance_getFunctionInfo"));
    EXPECT_EQ(
        listedFunctions(sent.messages.back()),
        (std::vector<std::string>{"a_function", "instance_checkFunctionSupport", "instance_getFunctionInfo",
                                  "instance_registerProxyFunction", "instance_unregisterProxyFunction"}));
    EXPECT_EQ(deliver(requestTo("instance_getFunctionInfo", "instId:5,prefix:7")),
              errorAnswer(E_argument_type_mismatch, "Value is not a string.", R"({"name":"prefix"})"));
}

// The decoders of a kind share its functions: one that removes a built-in
// function, or registers its own under the name, does so for itself alone.
// While the built-in stands, a function of its own under its name is
// refused; a built-in just called is no longer served once removed.
TEST_F(DecoderFixture, ABuiltinFunctionRemovedFromOneDecoderStaysWithTheOthers) {
    OpalFunctionDecoder other{&logger, nullptr};
    connect(other);
    const std::string check = requestTo("instance_checkFunctionSupport", "instId:5,functions:[]");
    const std::string supported = R"({"jsonrpc":"2.0","id":8589934601,"result":true})";
    // Refused although the test never registered this name: the built-in function already occupies
    // it.
    EXPECT_THROW(registerHandler("instance_checkFunctionSupport"), OpalInternalError);
    EXPECT_EQ(deliver(check), supported);
    decoder.unregisterFunction("instance_checkFunctionSupport");
    EXPECT_FALSE(decoder.hasFunction("instance_checkFunctionSupport"));
    EXPECT_EQ(deliver(check),
              errorAnswer(E_function_not_supported_by_instance,
                          "OpalFunctionDecoder::opalHandleRequest(): Function "
                          "'instance_checkFunctionSupport' not supported by instance instId=5"));
    // The other decoder was created before the removal and must still answer as before.
    EXPECT_EQ(deliver(other, check), supported);

    handlers.body = [this](OpalReceivedRequest& request) {
        request.setOkResponse();
        request.finishResponse(sent);
    };
    registerHandler("instance_checkFunctionSupport");
    EXPECT_EQ(deliver(check), kOkNull);
    EXPECT_EQ(deliver(other, check), supported);
    deliver(requestTo("instance_getFunctionInfo", "instId:5,prefix:'instance_check'"));
    EXPECT_NE(compactText(sent.messages.back()).find("A test function."), std::string::npos);
    EXPECT_EQ(listedFunctions(sent.messages.back()),
              std::vector<std::string>{"instance_checkFunctionSupport"});
    // Removing the decoder's own function does not bring the built-in one back: the name stays
    // unknown here, while the other decoder keeps serving it.
    decoder.unregisterFunction("instance_checkFunctionSupport");
    EXPECT_FALSE(decoder.hasFunction("instance_checkFunctionSupport"));
    EXPECT_TRUE(other.hasFunction("instance_checkFunctionSupport"));
}

// Sends the built-in description through reading into a FunctionInfo, writing it out, printing,
// parsing and printing again. What the assertions look for has therefore survived each of these
// steps.
TEST_F(DecoderFixture, ProxyRegistrationDescriptionSurvivesTheRecordCodecs) {
    deliver(requestTo("instance_getFunctionInfo", "instId:5,prefix:'instance_registerProxyFunction'"));
    // Refers into sent.messages, so it holds only until the next deliver, which clears the list.
    const Words& answer = sent.messages.back();
    OpalWordJsonReader reader(answer.data(), answer.data() + answer.size());
    OpalWordJsonResponseReader response = reader.beginResponse();
    reader.setPosition(response.getRequestIdPosition() + 3);
    std::map<std::string, FunctionInfo> infos;
    readFunctionInfoMap(reader, infos);
    ASSERT_EQ(infos.count("instance_registerProxyFunction"), 1u);
    OpalWordJsonWriter written;
    writeFunctionInfo(written, infos["instance_registerProxyFunction"]);
    const OpalValue back = parseJsonValue(wordJsonToJsonText(written.data(), Compact));
    const std::string text = back.toJsonText(Compact);
    EXPECT_EQ(
        text.rfind(
            R"({"description":"Register a proxy function which transparently forwards all calls to a target instance.)",
            0),
        0u)
        << text;
    EXPECT_EQ(text.find("errors"), std::string::npos);
    // The positions are compared as well, because the arguments must keep their order: instId,
    // name, targetInstId.
    const size_t args = text.find(R"("args":{"instId":{"type":"NumberU64")");
    const size_t name = text.find(R"("name":{"type":"String")");
    const size_t target = text.find(R"("targetInstId":{"type":"NumberU64")");
    EXPECT_TRUE(args != std::string::npos && args < name && name < target) << text;
    EXPECT_EQ(text.find("optional"), text.rfind("optional"));
    EXPECT_GT(text.find("optional"), target);
    EXPECT_NE(text.find(R"("retval":{"type":"Null")"), std::string::npos) << text;
}

TEST_F(DecoderFixture, ProxyRegistrationRefusalsThatNeedNoTarget) {
    registerHandler("plain");
    // The request names no target, so the clash of names must be found before a target is needed.
    EXPECT_EQ(deliver(requestTo("instance_registerProxyFunction", "instId:5,name:'plain'")),
              errorAnswer(E_function_already_registered,
                          "function was already registered, either as a proxy or a non-proxy function"));
    // Only functions registered as proxies can be removed this way; an ordinary one is refused and
    // stays, as the check after it confirms.
    EXPECT_EQ(
        deliver(requestTo("instance_unregisterProxyFunction", "instId:5,name:'plain'")),
        errorAnswer(E_unknown_function_name, "function was not previously registered as proxy function"));
    EXPECT_TRUE(decoder.hasFunction("plain"));
    EXPECT_EQ(deliver(requestTo("instance_registerProxyFunction")),
              errorAnswer(E_missing_mandatory_argument, "Missing mandatory argument.", R"({"name":"name"})"));
    EXPECT_EQ(deliver(requestTo("instance_registerProxyFunction", "instId:5,name:'p',targetInstId:'x'")),
              errorAnswer(E_argument_type_mismatch, "Cannot convert non-numeric type to Number.",
                          R"({"name":"targetInstId"})"));
}

// --- Entries removed while a call runs --------------------------------------

TEST_F(DecoderFixture, EntryRemovedByANestedDeliveryLivesUntilItsCallReturns) {
    // A second Handlers object, because the body of the first is still running when the nested
    // request arrives.
    Handlers remover;
    remover.body = [&](OpalReceivedRequest& request) {
        decoder.unregisterFunction("ec_x");
        request.setOkResponse();
        request.finishResponse(sent);
    };
    decoder.registerFunction(&remover, "remove_x", &Handlers::run, kPlainInfo, "Handlers");
    bool nestedDone = false;
    handlers.body = [&](OpalReceivedRequest& request) {
        const Words nested = messageWords(requestTo("remove_x"));
        // Handed over directly instead of through deliver, which would clear sent and lose the
        // count checked below.
        decoder.opalHandleMessage(nested.data());
        // The name is already gone from the decoder while the handler registered under it is still
        // running. What follows uses the request and the captured variables, so the entry must
        // outlive its removal.
        nestedDone = !decoder.hasFunction("ec_x");
        request.setOkResponse();
        request.finishResponse(sent);
    };
    registerHandler("ec_x");
    const Words call = messageWords(requestTo("ec_x"));
    decoder.opalHandleMessage(call.data());
    EXPECT_TRUE(nestedDone);
    // The answer to remove_x, sent from inside the call, and then the one to ec_x itself.
    EXPECT_EQ(sent.messages.size(), 2u);
    EXPECT_NE(deliver(requestTo("ec_x")).find("Function 'ec_x' not supported by instance"),
              std::string::npos);
    // A new entry of the same name is independent of the retired one.
    handlers.body = [&](OpalReceivedRequest& request) {
        request.setOkResponse();
        request.finishResponse(sent);
    };
    registerHandler("ec_x");
    EXPECT_EQ(deliver(requestTo("ec_x")), kOkNull);
}

// --- Adopting an encoded request --------------------------------------------

TEST(AdoptEncodedRequest, TheWordsBecomeAnOpenMessage) {
    // One text has an id and the other has none, and the method names differ in length: sixteen
    // characters do not fit into one 64-bit word, so the params cannot be looked for at a fixed
    // place.
    for (const std::string& text :
         {requestTo("ec_f", "esId:3"), notificationTo("ec_function_name", "esId:3")}) {
        const Words words = messageWords(text);
        OpalOutgoingRequest request;
        adoptEncodedRequest(request, &words);
        // The search is case-sensitive, so esId: does not count as id: and only the member of a
        // real request is found.
        EXPECT_EQ(request.requestWriter.notification, text.find("id:") == std::string::npos) << text;
        request.finishMessage();
        EXPECT_EQ(
            Words(request.messageBuffer.data(), request.messageBuffer.data() + request.messageBuffer.size()),
            words)
            << text;
        // Params added afterwards join the adopted ones.
        request.getParams().addU64(OpalPreEncodedKey("time"), 9);
        // Needed a second time, because the added parameter made the finished message longer.
        request.finishMessage();
        const std::string printed = wordJsonToJsonText(request.messageBuffer.data(), Compact);
        // The members keep their order, with the added one last. An instId of 0 is printed
        // although neither text names one.
        EXPECT_NE(printed.find(R"("params":{"instId":0,"esId":3,"time":9}})"), std::string::npos) << printed;
    }
}

TEST(AdoptEncodedRequest, WordsThatAreNoRequestLeaveTheRecordEmpty) {
    const Words request = messageWords(requestTo("f"));
    // The header still states the full length, so the vector holds fewer words than the message
    // claims.
    const Words shortWords(request.begin(), request.begin() + 5);
    const Words response = responseWords(3, "result:1");
    // The cast gives all elements of the braced list one type; a bare nullptr would keep the loop
    // from deducing it.
    for (const Words* words : {static_cast<const Words*>(nullptr), &shortWords, &response}) {
        OpalOutgoingRequest record;
        // The record begins with a request in it, so the checks below show that adopting unusable
        // words empties it instead of leaving the old request in place.
        record.beginRequest("g", 4);
        adoptEncodedRequest(record, words);
        EXPECT_EQ(record.messageBuffer.size(), 0u);
        EXPECT_EQ(record.requestWriter.writer, nullptr);
        EXPECT_EQ(record.requestWriter.headerIndex, 0u);
        EXPECT_EQ(record.requestWriter.params.getHeaderIndex(), 0u);
        EXPECT_TRUE(record.requestWriter.notification);
    }
    Words badMethod = request;
    // Unlike the words above, this message has the header and length of a request and fails only
    // at its method name, which is reported by an exception instead of an empty record.
    badMethod[3] = 0xD000000000000000ULL;
    OpalOutgoingRequest record;
    try {
        adoptEncodedRequest(record, &badMethod);
        ADD_FAILURE() << "bad method header accepted";
    } catch (const OpalErrorWordJsonEncodingError& error) {
        EXPECT_EQ(error.getMessage(), "Invalid MSB4 in uint64_t 0xD000000000000000.");
    }
}

}  // namespace
