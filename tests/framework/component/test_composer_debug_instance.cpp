// The debug-and-trace instance that registerDebugInstance gives a generated
// component: its connection through "loom.CAOpalInterface", its name, the
// replaced previous instance, the properties it reports and the trace
// sources it lists.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "component_test_support.h"
#include "framework/component/ca_opal_interface.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_source_base.h"
#include "opal/builder/opal_instance_builder.h"
#include "opal/instance/opal_instance.h"
#include "opal/json/opal_json_printer.h"
#include "tests/opal/instance/opal_test_fakes.h"

namespace component_test {
namespace {

using opal::r0main::OpalInstance;
using opal_instance_test::ScriptedConnection;

// "loom.CAOpalInterface" handing out a scripted connection.
class ScriptedOpalInterface : public loom::CAOpalInterface {
public:
    // Every name and revision is answered with this same object, so the tests depend only on the
    // registration under kInterfaceName in the fixture, not on which interface the component asks
    // for.
    quorix::CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return this; }
    opal::r0main::OpalConnectionInterface* getConnectionInterface() override { return &connection; }

    ScriptedConnection connection;
};

// Components are locals of the test bodies and so are destroyed before the fixture's members. An
// instance that leaves in its component's destructor therefore still finds the connection and the
// engine alive.
class DebugInstanceTest : public ::testing::Test {
protected:
    DebugInstanceTest() {
        // The interface has to be in the global registry before a component registers its
        // instance, because that is where the connection is looked up.
        engine.global.registerInterface(loom::CAOpalInterface::kInterfaceName, 0, &opal);
        // Requests beyond the script are answered with an I/O error, so a test queues one reply
        // for each request it expects to succeed.
        connection().whenScriptEnds = opal::r0main::E_io_error;
    }

    ScriptedConnection& connection() { return opal.connection; }
    // Replies are used up in the order they were queued, so they must be queued before the call
    // that sends the matching requests.
    void reply(const std::string& body) { connection().script.push_back({opal::r0main::E_ok, {}, body}); }
    // A registration as instId and the OPAL_SHUTDOWN_LEAVE subscription.
    void registration(uint64_t instId, const std::string& name) {
        reply("result:{instId:" + std::to_string(instId) + ",instName:'" + name + "'}");
        reply("result:{name:'OPAL_SHUTDOWN_LEAVE',fields:[],evSrcId:0}");
        reply("result:1");
    }
    // A registered instance leaving: its stream, then itself.
    void departure() {
        reply("result:null");
        reply("result:null");
    }
    // The index counts from 0 over everything sent since the fixture was built. The text before
    // "method" is cut off so that expectations need not spell it out. An index past the last
    // message, or a message without a method, throws std::out_of_range.
    std::string sentMethod(size_t index) {
        const std::string text = opal::r0main::wordJsonToJsonText(connection().sink.messages.at(index).data(),
                                                                  opal::r0main::Compact);
        return text.substr(text.find("\"method\""));
    }

    ScriptedOpalInterface opal;
    TestEngine engine;
};

// The entry with null pointers ends the table. "unrelated" is there to show that a property
// outside the known set is not copied to the instance.
const loom::StaticProperty kTimerProperties[] = {
    {"component_name", "Timer", 0},
    {"component_type", "Peripheral", 0},
    {"version", "1.2", 0},
    {"description", "A timer.", 0},
    {"documentation_file", "timer.pdf", 0},
    {"loadfile_extension", ".elf", 0},
    {"executes_software", "0x1", 0},
    {"unrelated", "x", 0},
    {nullptr, nullptr, 0},
};

TEST_F(DebugInstanceTest, RegistersAsComponentAndItsPathWithItsProperties) {
    GenComponent timer("top:timer", &engine, {}, kTimerProperties);
    // Queued first because registerDebugInstance sends its requests and reads the replies within
    // the call.
    registration(7, "component.top.timer");
    timer.registerDebugInstance(nullptr, 0, nullptr, 0, nullptr, 0);
    OpalInstance* instance = timer.debugInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->isRegistered());
    // The request carries instId 0 and the reply assigns 7. The name is "component." followed by
    // the path with its colon turned into a dot: "top:timer" becomes "component.top.timer".
    EXPECT_EQ(
        sentMethod(0),
        R"("method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"component.top.timer",)"
        R"("channelId":1}})");
    // Flags 2: the throwing caller is the default.
    EXPECT_EQ(instance->defaultCaller, &instance->throwingCaller);
    // Table names with underscores reappear in camel case, for example "loadfile_extension" as
    // "loadfileExtension", and their values stay text.
    const std::pair<const char*, const char*> texts[] = {
        {"componentName", "Timer"},  {"componentType", "Peripheral"},    {"version", "1.2"},
        {"description", "A timer."}, {"documentationFile", "timer.pdf"}, {"loadfileExtension", ".elf"},
    };
    for (const auto& [name, value] : texts)
        EXPECT_EQ(instance->properties.at(name).getAsString(), value) << name;
    // Unlike the other properties this one is stored as a number: the text "0x1" becomes 1.
    EXPECT_EQ(instance->properties.at("executesSoftware").getAsU64(), 1u);
    EXPECT_EQ(instance->properties.count("unrelated"), 0u);

    // A second registration replaces the first, which leaves before the new
    // one takes its name.
    departure();
    // The script has to follow the order on the wire: the two departure replies belong to the old
    // instance and come before the three for the new one.
    registration(8, "component.top.timer");
    timer.registerDebugInstance(nullptr, 0, nullptr, 0, nullptr, 0);
    // The first registration sent messages 0 to 2 and the closing of the old stream was message 3,
    // so the old instance unregisters in message 4 and the new one registers in message 5.
    EXPECT_NE(sentMethod(4).find("instanceRegistry_unregisterInstance"), std::string::npos);
    EXPECT_NE(sentMethod(5).find("instanceRegistry_registerInstance"), std::string::npos);
    EXPECT_EQ(timer.debugInstance()->getInstId(), 8u);
    // These replies serve the second instance, which leaves when the component is destroyed at the
    // end of the test.
    departure();
}

// The prefix picks the base: "0x1f" is 16 + 15 = 31, and the leading zero makes "010" octal, so 8.
// "abc" has no digits to convert, and the twenty nines exceed the largest 64-bit value,
// 18446744073709551615.
TEST_F(DebugInstanceTest, ExecutesSoftwareIsReadWithAutomaticBase) {
    struct Case {
        const char* text;
        uint64_t value;  // for texts that hold a number
        bool invalid;    // no number: std::invalid_argument, else std::out_of_range
    };
    const Case cases[] = {
        {"17", 17, false},
        {"0x1f", 31, false},
        {"010", 8, false},
        {"abc", 0, true},
        {"99999999999999999999", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const loom::StaticProperty properties[] = {{"executes_software", c.text, 0}, {nullptr, nullptr, 0}};
        // Unconnected: the property copy alone is under test.
        GenComponent core("top:core", nullptr, {}, properties);
        // A value of 0 marks the cases that must throw, so this table cannot express a text that
        // validly reads as zero.
        const bool number = c.value != 0;
        if (number) {
            core.registerDebugInstance(nullptr, 0, nullptr, 0, nullptr, 0);
            EXPECT_EQ(core.debugInstance()->properties.at("executesSoftware").getAsU64(), c.value);
        } else if (c.invalid) {
            EXPECT_THROW(core.registerDebugInstance(nullptr, 0, nullptr, 0, nullptr, 0),
                         std::invalid_argument);
        } else {
            EXPECT_THROW(core.registerDebugInstance(nullptr, 0, nullptr, 0, nullptr, 0), std::out_of_range);
        }
    }
}

// The scripted interface is registered in the fixture's engine, but this component gets no engine
// and so cannot reach it. The instance still exists and carries its properties, while the empty
// sink shows that nothing was sent.
TEST_F(DebugInstanceTest, WithoutASimulationContextTheInstanceIsUnconnected) {
    GenComponent alone("top:alone", nullptr, {}, kTimerProperties);
    alone.registerDebugInstance(nullptr, 0, nullptr, 0, nullptr, 0);
    ASSERT_NE(alone.debugInstance(), nullptr);
    EXPECT_FALSE(alone.debugInstance()->isRegistered());
    EXPECT_EQ(alone.debugInstance()->connectionInterface, nullptr);
    EXPECT_EQ(alone.debugInstance()->properties.at("componentName").getAsString(), "Timer");
    EXPECT_TRUE(connection().sink.messages.empty());
}

// A debug adapter that offers its trace registry alone.
class TraceAdapter : public quorix::CAInterface {
public:
    // Any other name gets null, so the component has to cope with an adapter that has a trace
    // registry but no debug interface.
    quorix::CAInterface* findInterface(const char* name, uint32_t, uint32_t*) override {
        return std::string(name) == "loom.ComponentTrace" ? &registry : nullptr;
    }

    loom::ComponentTrace registry{"Timer", "1.0"};
};

TEST_F(DebugInstanceTest, TheTraceSourcesBecomeEventSourcesOfEachNewInstance) {
    TraceAdapter adapter;
    GenComponent timer("top:timer", nullptr, {}, nullptr);
    // Set before the first addTraceSource, since the component reaches the trace registry through
    // its adapter.
    timer.setDebugInterface(&adapter);
    loom::EventSourceBase* expiry = new loom::EventSourceBase("expiry", "The timer expired.");
    ASSERT_TRUE(timer.addTraceSource(expiry));
    // The second round replaces the instance. The source, added only once, must then point to the
    // new instance and appear among that instance's events with its description.
    for (int registration = 0; registration < 2; ++registration) {
        SCOPED_TRACE(registration);
        timer.registerDebugInstance(nullptr, 0, nullptr, 0, nullptr, 0);
        OpalInstance* instance = timer.debugInstance();
        EXPECT_EQ(expiry->getOpalInstance(), instance);
        opal::r0main::OpalInstanceEvent& events = *opal::r0main::getBuilder(*instance).getInstanceEvent();
        ASSERT_TRUE(events.hasEventSource("expiry"));
        EXPECT_EQ(events.enhanceEventSource("expiry").info.description, "The timer expired.");
    }
    // A source added later joins the instance at once.
    loom::EventSourceBase* reload = new loom::EventSourceBase("reload", "");
    timer.addTraceSource(reload);
    EXPECT_TRUE(
        opal::r0main::getBuilder(*timer.debugInstance()).getInstanceEvent()->hasEventSource("reload"));
}

}  // namespace
}  // namespace component_test
