// Requests that come over a debug-server connection make streams and event
// buffers that call back only that connection's instances, and act only on
// those the connection made; requests from inside the process are not
// checked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "opal/records/opal_instance_info.h"
#include "tests/opal/events/event_test_support.h"
#include "tests/opal/instance/opal_test_fakes.h"

namespace {

using namespace opal_events_test;
using opal_instance_test::copyMessage;
using opal_instance_test::messageWords;
using opal_instance_test::responseWords;
using opal_instance_test::Words;

// One debug-server connection without a socket: what it sends goes to the
// router, what it is sent is kept as JSON text.
class Connection : public rvx::OpalPeer {
public:
    explicit Connection(rvx::OpalRouter& router) : router_(router) {}

    void send(const uint64_t* message) override {
        sent.push_back(wordJsonToJsonText(message, Compact));
        if (closesAfter != 0 && --closesAfter == 0) router_.detachPeer(channelId);
    }
    void hold(size_t) override {}
    void release(size_t) override {}

    // Registers an instance of this connection; its instId.
    uint64_t registerInstance(const std::string& name) {
        call(0, 0, "instanceRegistry_registerInstance", "instName:'" + name + "'");
        const std::string answer = sent.back();
        const size_t at = answer.find("\"instId\":");
        return std::stoull(answer.substr(at + 9));
    }
    // caller's request to target; the answer as compact JSON text.
    std::string call(uint64_t caller, uint64_t target, const std::string& method, const std::string& args) {
        post(caller, target, method, args);
        router_.drainCurrentThread();
        return sent.empty() ? std::string() : sent.back();
    }
    // The same request queued behind those before it, not yet taken.
    void post(uint64_t caller, uint64_t target, const std::string& method, const std::string& args) {
        const Words message =
            messageWords("{jsonrpc:'2.0',id:" + id(caller << 32 | ++requests_) + ",method:'" + method +
                         "',params:{instId:" + id(target) + "," + args + "}}");
        router_.receiveFromPeer(channelId, message.data());
    }
    // Answers the last request sent to it with the rest of the response's
    // text (see responseWords), queued like post.
    void answerLast(const std::string& body) {
        const std::string& asked = sent.back();
        const size_t at = asked.find("\"id\":") + 5;
        const Words response = responseWords(std::stoull(asked.substr(at)), body);
        router_.receiveFromPeer(channelId, response.data());
    }

    uint64_t channelId = 0;
    std::vector<std::string> sent;
    // When not 0: the connection closes once it has been sent this many more
    // messages, as a debugger that leaves on an answer.
    size_t closesAfter = 0;

private:
    rvx::OpalRouter& router_;
    uint64_t requests_ = 0;
};

struct OriginFixture : EventFixture {
    explicit OriginFixture(OpalConnectionBudget::Bounds bounds = {}) : EventFixture(bounds) {
        first->channelId = services.router.attachPeer(first);
        second->channelId = services.router.attachPeer(second);
        a = first->registerInstance("debugger.a");
        b = second->registerInstance("debugger.b");
    }
    std::string t() const { return id(target.getInstId()); }
    std::string streamsOf(uint64_t instId) const {
        return "eventStreamInfos:[{sInstId:" + t() + ",evSrcId:0}],ebcInstId:" + id(instId);
    }
    // eventBuffer_create of a buffer of the size by instId on its connection,
    // with no stream.
    std::string createBuffer(Connection& connection, uint64_t instId, uint64_t bufferSize) {
        return connection.call(
            instId, target.getInstId(), "eventBuffer_create",
            "eventStreamInfos:[],ebcInstId:" + id(instId) + ",mode:'overwrite',bufferSize:" + id(bufferSize));
    }

    std::shared_ptr<Connection> first = std::make_shared<Connection>(services.router);
    std::shared_ptr<Connection> second = std::make_shared<Connection>(services.router);
    uint64_t a = 0;
    uint64_t b = 0;
};

bool succeeded(const std::string& answer) {
    return answer.find("\"result\"") != std::string::npos;
}

std::string errorMessage(const std::string& answer) {
    const size_t at = answer.find("\"message\":\"");
    return at == std::string::npos ? answer : answer.substr(at + 11, answer.find('"', at + 11) - at - 11);
}

TEST(EventOrigin, StreamsCallBackOnlyTheCallersConnectionAndOnlyItChangesThem) {
    OriginFixture f;
    EXPECT_EQ(errorMessage(f.second->call(f.b, f.target.getInstId(), "eventStream_create",
                                          "evSrcId:0,ecInstId:" + id(f.a))),
              "ecInstId must be an instance registered on this connection.");
    EXPECT_EQ(f.events.getStream(0), nullptr);
    ASSERT_TRUE(succeeded(
        f.first->call(f.a, f.target.getInstId(), "eventStream_create", "evSrcId:0,ecInstId:" + id(f.a))));
    for (const char* method :
         {"eventStream_destroy", "eventStream_enable", "eventStream_disable", "eventStream_flush",
          "eventStream_setOptions", "eventStream_action", "eventStream_setTraceRanges",
          "eventStream_getCounter", "eventStream_getState"}) {
        EXPECT_EQ(
            errorMessage(f.second->call(f.b, f.target.getInstId(), method,
                                        "esId:0,options:{},action:{action:'x'},aspect:':pc',ranges:[]")),
            "Unknown event stream id")
            << method;
    }
    EXPECT_NE(f.events.getStream(0), nullptr);
    // The owner reads and changes it.
    EXPECT_EQ(errorMessage(f.first->call(f.a, f.target.getInstId(), "eventStream_getCounter", "esId:0")),
              "Not a counter");
    EXPECT_TRUE(succeeded(f.first->call(f.a, f.target.getInstId(), "eventStream_disable", "esId:0")));
    // In-process callers are not checked.
    EXPECT_EQ(f.call("eventStream_destroy", "{esId:0}").text, "null");
}

TEST(EventOrigin, BuffersCallBackOnlyTheCallersConnectionAndOnlyItTouchesThem) {
    OriginFixture f;
    EXPECT_EQ(errorMessage(f.second->call(f.b, f.target.getInstId(), "eventBuffer_create", f.streamsOf(f.a))),
              "ebcInstId must be an instance registered on this connection.");
    EXPECT_FALSE(f.events.hasEventBuffer(0));
    ASSERT_TRUE(succeeded(f.first->call(f.a, f.target.getInstId(), "eventBuffer_create", f.streamsOf(f.a))));
    EXPECT_EQ(errorMessage(f.second->call(f.b, f.target.getInstId(), "eventBuffer_flush", "evBufId:0")),
              "Unknown event buffer id (in eventBuffer_flush())");
    EXPECT_EQ(errorMessage(f.second->call(f.b, f.target.getInstId(), "eventBuffer_destroy", "evBufId:0")),
              "Unknown event buffer id (in eventBuffer_destroy())");
    EXPECT_TRUE(f.events.hasEventBuffer(0));
    EXPECT_TRUE(succeeded(f.first->call(f.a, f.target.getInstId(), "eventBuffer_destroy", "evBufId:0")));
    EXPECT_FALSE(f.events.hasEventBuffer(0));
}

// The buffers of one connection hold at most 64 KiB together here, each
// counting at least 4 KiB; a buffer made beyond is refused and those made
// before stay. Each connection has its own share.
TEST(EventOrigin, TheBuffersOfAConnectionAreBoundTogether) {
    OriginFixture f({64 << 10});
    const char* const refusal = "bufferSize must not exceed ";
    ASSERT_TRUE(succeeded(f.createBuffer(*f.first, f.a, 40000)));
    EXPECT_EQ(errorMessage(f.createBuffer(*f.first, f.a, 30000)),
              std::string(refusal) + "25536: a connection keeps at most 65536 bytes");
    ASSERT_TRUE(succeeded(f.createBuffer(*f.first, f.a, 25536)));
    EXPECT_EQ(errorMessage(f.createBuffer(*f.first, f.a, 1)),
              std::string(refusal) + "0: a connection keeps at most 65536 bytes");
    EXPECT_TRUE(f.events.hasEventBuffer(0));
    EXPECT_TRUE(f.events.hasEventBuffer(1));
    EXPECT_FALSE(f.events.hasEventBuffer(2));
    // The bound holds over the add-ons of every instance.
    OpalInstance other{&f.services.router, "test.other", OpalInstance::FLAG_THROW_ON_ERROR};
    OpalInstanceEvent otherEvents{&other};
    otherEvents.addEventSource("INST").streamCreateDelegate.set(&f, &EventFixture::createStream);
    EXPECT_EQ(errorMessage(f.first->call(f.a, other.getInstId(), "eventBuffer_create",
                                         "eventStreamInfos:[],bufferSize:8,ebcInstId:" + id(f.a))),
              std::string(refusal) + "0: a connection keeps at most 65536 bytes");
    EXPECT_FALSE(otherEvents.hasEventBuffer(0));
    EXPECT_TRUE(succeeded(f.createBuffer(*f.second, f.b, 65536)));

    // A destroyed buffer gives its share back; the smallest counts 4 KiB.
    EXPECT_TRUE(succeeded(f.first->call(f.a, f.target.getInstId(), "eventBuffer_destroy", "evBufId:0")));
    for (int n = 0; n < 8; ++n) EXPECT_TRUE(succeeded(f.createBuffer(*f.first, f.a, 8))) << n;
    EXPECT_EQ(errorMessage(f.createBuffer(*f.first, f.a, 8000)),
              std::string(refusal) + "7232: a connection keeps at most 65536 bytes");
    // Buffers made from inside the process count for no connection.
    EXPECT_EQ(f.call("eventBuffer_create", "{" + f.streamsOf(f.a) + ",bufferSize:1048576}").code, E_ok);
}

// Here the buffers of all connections hold at most 96 KiB together, those of
// one 64 KiB: the second connection is refused what the first leaves over
// all, the first keeps its buffers, and a destroyed buffer gives its share
// back to everyone.
TEST(EventOrigin, TheBuffersOfAllConnectionsAreBoundTogether) {
    OriginFixture f({64 << 10, 96 << 10});
    const char* const refusal = "bufferSize must not exceed ";
    const char* const overAll = ": all connections keep at most 98304 bytes";
    ASSERT_TRUE(succeeded(f.createBuffer(*f.first, f.a, 65536)));
    EXPECT_EQ(errorMessage(f.createBuffer(*f.second, f.b, 40000)), std::string(refusal) + "32768" + overAll);
    ASSERT_TRUE(succeeded(f.createBuffer(*f.second, f.b, 30000)));
    EXPECT_EQ(errorMessage(f.createBuffer(*f.second, f.b, 2769)), std::string(refusal) + "0" + overAll);
    // A third connection, registered after the bound was reached.
    auto third = std::make_shared<Connection>(f.services.router);
    third->channelId = f.services.router.attachPeer(third);
    const uint64_t c = third->registerInstance("debugger.c");
    EXPECT_EQ(errorMessage(f.createBuffer(*third, c, 8)), std::string(refusal) + "0" + overAll);
    EXPECT_TRUE(f.events.hasEventBuffer(0));
    EXPECT_TRUE(f.events.hasEventBuffer(1));
    EXPECT_FALSE(f.events.hasEventBuffer(2));

    EXPECT_TRUE(succeeded(f.first->call(f.a, f.target.getInstId(), "eventBuffer_destroy", "evBufId:0")));
    EXPECT_TRUE(succeeded(f.createBuffer(*third, c, 16384)));
    // The second's own bound binds again before the one over all.
    EXPECT_EQ(errorMessage(f.createBuffer(*f.second, f.b, 65536)),
              std::string(refusal) + "35536: a connection keeps at most 65536 bytes");
}

// Here a connection holds at most two streams on an instance: its third
// there is refused, made directly or for an event buffer, and those of other
// connections are not; a destroyed stream gives its place back.
TEST(EventOrigin, TheStreamsOfAConnectionOnAnInstanceAreBound) {
    OriginFixture f({64 << 10, 96 << 10, 2});
    const auto stream = [&](Connection& connection, uint64_t instId) {
        return connection.call(instId, f.target.getInstId(), "eventStream_create",
                               "evSrcId:0,ecInstId:" + id(instId));
    };
    const auto buffer = [&] {
        return f.first->call(f.a, f.target.getInstId(), "eventBuffer_create",
                             f.streamsOf(f.a) + ",bufferSize:8");
    };
    const std::string bound = "A connection holds at most 2 event streams on an instance";
    ASSERT_TRUE(succeeded(stream(*f.first, f.a)));
    ASSERT_TRUE(succeeded(buffer()));
    EXPECT_EQ(errorMessage(stream(*f.first, f.a)), bound);
    EXPECT_EQ(errorMessage(buffer()), bound);
    EXPECT_FALSE(f.events.hasEventBuffer(1));
    ASSERT_TRUE(succeeded(stream(*f.second, f.b)));
    ASSERT_TRUE(succeeded(stream(*f.second, f.b)));
    EXPECT_TRUE(succeeded(f.first->call(f.a, f.target.getInstId(), "eventStream_destroy", "esId:0")));
    EXPECT_TRUE(succeeded(stream(*f.first, f.a)));
    // In-process callers are not counted.
    EXPECT_EQ(f.create().code, E_ok);
}

// A stream's trace ranges count with it: past the connection's bound they
// are refused and the stream keeps those it had.
TEST(EventOrigin, TraceRangesCountWithTheirStream) {
    OriginFixture f({8 << 10, 96 << 10, 16});
    ASSERT_TRUE(succeeded(
        f.first->call(f.a, f.target.getInstId(), "eventStream_create", "evSrcId:0,ecInstId:" + id(f.a))));
    const auto ranges = [&](size_t triples) {
        std::string list;
        for (size_t n = 0; n < triples; ++n) list += std::string(n ? "," : "") + "16,32,0";
        return f.first->call(f.a, f.target.getInstId(), "eventStream_setTraceRanges",
                             "esId:0,aspect:':pc',ranges:[" + list + "]");
    };
    EXPECT_TRUE(succeeded(ranges(8)));
    EXPECT_EQ(errorMessage(ranges(1024)), "ranges: a connection keeps at most 8192 bytes");
    EXPECT_EQ(f.events.getStream(0)->traceRanges.size(), 24u);
    EXPECT_TRUE(succeeded(ranges(0)));
}

// An instance of its own on which the first debugger registers proxies of
// the target's sources.
struct ProxyHostFixture : OriginFixture {
    using OriginFixture::OriginFixture;
    std::string onHost(const std::string& method, const std::string& args) {
        return first->call(a, host.getInstId(), method, args);
    }
    std::string registerProxy(const std::string& name) {
        return onHost("event_registerProxyEventSource", "name:'" + name + "',targetInstId:" + t());
    }
    std::string unregisterProxy(const std::string& name) {
        return onHost("event_unregisterProxyEventSource", "name:'" + name + "'");
    }

    OpalInstance host{&services.router, "test.host", OpalInstance::FLAG_THROW_ON_ERROR};
    OpalInstanceEvent hostEvents{&host};
};

// What a connection makes for its instance a: a request and its arguments,
// sent to the host or to the target.
struct Maker {
    const char* method;
    std::string (*args)(const ProxyHostFixture&);
    bool onHost;
};
const Maker kMadeForA[] = {
    {"eventBuffer_create", [](const ProxyHostFixture& f) { return f.streamsOf(f.a); }, false},
    {"eventStream_create", [](const ProxyHostFixture& f) { return "evSrcId:0,ecInstId:" + id(f.a); }, false},
    {"event_registerProxyEventSource",
     [](const ProxyHostFixture& f) { return "name:'INST',targetInstId:" + f.t(); }, true},
};

// What a connection makes for one of its instances goes with it, also when
// the instance leaves while the instance asked first asks to be told of
// leaving instances: the unregistration, queued behind the requests, is
// taken while they wait for that answer.
TEST(EventOrigin, WhatIsMadeForAnInstanceThatLeavesMeanwhileGoesWithIt) {
    std::vector<Maker> makers{
        {"eventBuffer_create",
         [](const ProxyHostFixture& f) { return "eventStreamInfos:[],ebcInstId:" + id(f.a); }, false}};
    makers.insert(makers.end(), std::begin(kMadeForA), std::end(kMadeForA));
    for (const Maker& maker : makers) {
        ProxyHostFixture f;
        const std::string args = maker.args(f);
        // The second is taken while the first waits.
        for (int request = 0; request < 2; ++request)
            f.first->post(f.a, (maker.onHost ? f.host : f.target).getInstId(), maker.method, args);
        f.first->post(f.a, 0, "instanceRegistry_unregisterInstance", "aInstId:" + id(f.a));
        f.services.router.drainCurrentThread();
        EXPECT_EQ(f.services.router.connectionBudget()->bytesOf(f.first->channelId), 0u)
            << maker.method << " " << args;
        EXPECT_FALSE(f.events.hasEventBuffer(0) || f.events.hasEventBuffer(1)) << args;
        EXPECT_TRUE(f.events.getStream(0) == nullptr && f.events.getStream(1) == nullptr) << args;
        EXPECT_FALSE(f.hostEvents.hasEventSource("INST")) << args;
    }
}

// The same for a proxy function, whose registering instance leaves once the
// description is in, while the instance first asks to be told of leaving
// instances.
TEST(EventOrigin, AProxyFunctionOfAnInstanceThatLeavesMeanwhileGoesWithIt) {
    ProxyHostFixture f;
    f.first->call(f.a, f.host.getInstId(), "instance_registerProxyFunction",
                  "name:'probe',targetInstId:" + id(f.a));
    ASSERT_NE(f.first->sent.back().find("instance_getFunctionInfo"), std::string::npos)
        << f.first->sent.back();
    f.first->answerLast(std::string("result:{probe:") + rvx_opal_test::kTestFunctionInfo + "}");
    f.first->post(f.a, 0, "instanceRegistry_unregisterInstance", "aInstId:" + id(f.a));
    f.services.router.drainCurrentThread();
    EXPECT_EQ(f.services.router.connectionBudget()->bytesOf(f.first->channelId), 0u);
    EXPECT_FALSE(f.host.functionDecoder.hasFunction("probe"));
}

// A name stays taken while its registration asks first to be told of
// leaving instances: another connection's registration of it, taken
// meanwhile, is refused as a name registered.
TEST(EventOrigin, AProxyFunctionNameStaysTakenUntilItsRegistrationEnds) {
    ProxyHostFixture f;
    const std::string registration = "name:'probe',targetInstId:";
    f.first->call(f.a, f.host.getInstId(), "instance_registerProxyFunction", registration + id(f.a));
    f.first->answerLast(std::string("result:{probe:") + rvx_opal_test::kTestFunctionInfo + "}");
    f.second->post(f.b, f.host.getInstId(), "instance_registerProxyFunction", registration + id(f.b));
    f.services.router.drainCurrentThread();
    EXPECT_TRUE(succeeded(f.first->sent.back())) << f.first->sent.back();
    EXPECT_EQ(errorMessage(f.second->sent.back()),
              "function was already registered, either as a proxy or a non-proxy function");
    ASSERT_TRUE(f.host.functionDecoder.hasFunction("probe"));
    f.first->post(f.a, 0, "instanceRegistry_unregisterInstance", "aInstId:" + id(f.a));
    f.services.router.drainCurrentThread();
    EXPECT_FALSE(f.host.functionDecoder.hasFunction("probe"));
}

// The connection unregisters its instance a and closes on the answer to a
// later request of its instance a2, taken before what the registry tells of
// a's leaving reaches the instances.
void unregisterAndClose(ProxyHostFixture& f) {
    const uint64_t a2 = f.first->registerInstance("debugger.a2");
    f.first->post(f.a, 0, "instanceRegistry_unregisterInstance", "aInstId:" + id(f.a));
    f.first->post(a2, 0, "instanceRegistry_getList", "prefix:'debugger.'");
    f.first->closesAfter = 2;
    f.services.router.drainCurrentThread();
}

// What a connection made for an instance goes with it also when the
// connection closes before the instances are told that it left.
TEST(EventOrigin, WhatIsMadeForAnInstanceGoesWhenItsConnectionClosesBeforeItsLeavingIsTold) {
    for (const Maker& maker : kMadeForA) {
        ProxyHostFixture f;
        ASSERT_TRUE(succeeded(
            f.first->call(f.a, (maker.onHost ? f.host : f.target).getInstId(), maker.method, maker.args(f))))
            << maker.method;
        unregisterAndClose(f);
        EXPECT_FALSE(f.events.hasEventBuffer(0)) << maker.method;
        EXPECT_EQ(f.events.getStream(0), nullptr) << maker.method;
        EXPECT_FALSE(f.hostEvents.hasEventSource("INST")) << maker.method;
    }
    ProxyHostFixture f;
    f.first->call(f.a, f.host.getInstId(), "instance_registerProxyFunction",
                  "name:'probe',targetInstId:" + id(f.a));
    f.first->answerLast(std::string("result:{probe:") + rvx_opal_test::kTestFunctionInfo + "}");
    f.services.router.drainCurrentThread();
    ASSERT_TRUE(f.host.functionDecoder.hasFunction("probe"));
    unregisterAndClose(f);
    EXPECT_FALSE(f.host.functionDecoder.hasFunction("probe"));
}

// The instances' callbacks of the global events take the program's own
// events alone: another connection that calls them to say that an instance
// left (or that the system shuts down, or time stopped) names a stream it
// does not hold, and what was made for that instance stays.
TEST(EventOrigin, AnotherConnectionCannotTellTheInstancesThatAnInstanceLeft) {
    const std::string callbacks[] = {"ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED",
                                     "ec_OpalInstance_OPAL_SHUTDOWN_LEAVE",
                                     "ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT"};
    for (const Maker& maker : kMadeForA) {
        ProxyHostFixture f;
        ASSERT_TRUE(succeeded(
            f.first->call(f.a, (maker.onHost ? f.host : f.target).getInstId(), maker.method, maker.args(f))))
            << maker.method;
        const auto made = [&f] {
            return std::vector<bool>{f.events.hasEventBuffer(0), f.events.getStream(0) != nullptr,
                                     f.hostEvents.hasEventSource("INST")};
        };
        const std::vector<bool> before = made();
        const std::string left = "fields:{EVENT:'removed',INST_ID:" + id(f.a) + "},time:0,sInstId:0";
        for (const uint64_t instId : {f.host.getInstId(), f.target.getInstId()})
            for (const std::string& callback : callbacks)
                for (uint64_t esId = 0; esId < 4; ++esId)
                    EXPECT_EQ(errorMessage(f.second->call(f.b, instId, callback,
                                                          "esId:" + std::to_string(esId) + "," + left)),
                              "Unknown event stream id")
                        << callback << " on " << instId;
        EXPECT_EQ(made(), before) << maker.method;
    }
}

// A debugger's proxy event sources count for its connection, past its bound
// are refused, and go with the instance that registered them.
TEST(EventOrigin, ProxySourcesCountAndGoWithTheirDebugger) {
    ProxyHostFixture f({1024});
    const OpalConnectionBudget& budget = *f.services.router.connectionBudget();
    ASSERT_TRUE(succeeded(f.registerProxy("INST")));
    EXPECT_GT(budget.bytesOf(f.first->channelId), 0u);
    EXPECT_EQ(errorMessage(f.registerProxy(std::string(600, 'n'))),
              "Proxy event source: a connection keeps at most 1024 bytes");
    EXPECT_FALSE(f.hostEvents.hasEventSource(std::string(600, 'n')));
    f.first->call(f.a, 0, "instanceRegistry_unregisterInstance", "aInstId:" + id(f.a));
    f.services.router.drainCurrentThread();
    EXPECT_FALSE(f.hostEvents.hasEventSource("INST"));
    EXPECT_EQ(budget.bytesOf(f.first->channelId), 0u);
}

// Only the connection that registered a proxy source removes it: to another
// it is as unknown as none.
TEST(EventOrigin, AnotherConnectionCannotRemoveAProxySource) {
    ProxyHostFixture f;
    ASSERT_TRUE(succeeded(f.registerProxy("INST")));
    EXPECT_EQ(errorMessage(
                  f.second->call(f.b, f.host.getInstId(), "event_unregisterProxyEventSource", "name:'INST'")),
              "Event is unknown to instance ID = " + std::to_string(f.host.getInstId()));
    EXPECT_TRUE(f.hostEvents.hasEventSource("INST"));
    EXPECT_TRUE(succeeded(f.unregisterProxy("INST")));
}

// A debugger that registers and unregisters a proxy source in a loop leaves
// nothing behind, and every registration takes an id never given before.
TEST(EventOrigin, ProxySourceChurnKeepsNothingAndNeverReusesAnId) {
    ProxyHostFixture f;
    const auto evSrcIdOf = [&](const std::string& name) {
        const std::string answer = f.onHost("event_getEventSource", "name:'" + name + "'");
        const size_t at = answer.find("\"evSrcId\":");
        return at == std::string::npos ? ~uint64_t{0} : std::stoull(answer.substr(at + 10));
    };
    const size_t kept = f.hostEvents.entryCount();
    ASSERT_TRUE(succeeded(f.registerProxy("INST")));
    const uint64_t first = evSrcIdOf("INST");
    ASSERT_TRUE(succeeded(f.unregisterProxy("INST")));
    constexpr uint64_t kCycles = 100000;
    uint64_t refused = 0;
    for (uint64_t cycle = 1; cycle < kCycles; ++cycle) {
        refused += !succeeded(f.registerProxy("INST"));
        refused += !succeeded(f.unregisterProxy("INST"));
    }
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(f.hostEvents.entryCount(), kept);
    EXPECT_EQ(f.services.router.connectionBudget()->bytesOf(f.first->channelId), 0u);

    // Ids are given in order and never again.
    ASSERT_TRUE(succeeded(f.registerProxy("INST")));
    EXPECT_EQ(evSrcIdOf("INST"), first + kCycles);
    EXPECT_EQ(f.hostEvents.entryCount(), kept + 1);
    for (const uint64_t gone : {first, first + kCycles - 1, first + kCycles + 1}) {
        EXPECT_EQ(
            errorMessage(f.onHost("eventStream_create", "evSrcId:" + id(gone) + ",ecInstId:" + id(f.a))),
            "Unknown event source id")
            << gone;
    }
    ASSERT_TRUE(succeeded(f.unregisterProxy("INST")));
    EXPECT_EQ(errorMessage(f.unregisterProxy("INST")),
              "Event is unknown to instance ID = " + id(f.host.getInstId()));
    EXPECT_EQ(errorMessage(f.onHost("event_getEventSource", "name:'INST'")), "Unknown event source");
}

// Records of a buffer's stream on a proxy source come from the proxy's
// holder only while its proxy stands: once it is unregistered, what that
// debugger sends under the stream's id is as stray as any.
TEST(EventOrigin, AProxysHolderFillsABufferOnlyWhileItsProxyStands) {
    ProxyHostFixture f;
    ASSERT_TRUE(succeeded(f.registerProxy("INST")));
    const std::string host = id(f.host.getInstId());
    const std::string created =
        f.second->call(f.b, f.host.getInstId(), "eventBuffer_create",
                       "eventStreamInfos:[{sInstId:" + host + ",evSrcName:'INST'}],ebcInstId:" + id(f.b));
    ASSERT_TRUE(succeeded(created)) << created;
    const size_t at = created.find("\"esId\":");
    const std::string esId = created.substr(at + 7, created.find_first_of(",}", at + 7) - at - 7);
    const auto recordFromHolder = [&](uint64_t time) {
        f.first->call(f.a, f.host.getInstId(), "ec_eventBuffer",
                      "esId:" + esId + ",sInstId:" + host + ",time:" + id(time) + ",fields:{ADDR:5}");
    };
    const auto flushed = [&] {
        f.second->sent.clear();
        f.second->call(f.b, f.host.getInstId(), "eventBuffer_flush", "evBufId:0");
        std::string all;
        for (const std::string& message : f.second->sent) all += message;
        return all;
    };
    recordFromHolder(77);
    EXPECT_NE(flushed().find("\"time\":77"), std::string::npos);
    ASSERT_TRUE(succeeded(f.unregisterProxy("INST")));
    recordFromHolder(88);
    const std::string after = flushed();
    EXPECT_EQ(after.find("\"time\":88"), std::string::npos) << after;
}

}  // namespace
