// What the three display components share: factories and their entries,
// the parameter functions without parameters, the debug-interface protocol,
// the control behaviours that reach (or, for the LCD, do not reach) the bus
// slave, the serialization report and "reset" after prior errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/slave/bus_slave_factory.h"
#include "debug/core/component_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/execution_ports.h"
#include "framework/protocol/loom_control_protocol.h"
#include "hostio/display/display_adapters.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Runs the same checks over the LCD, the touch screen and the audio stub by looping over kTypes,
// whose rows hold what differs between them. The factory test compares entry lists without
// building a component, while most DisplayGlue tests build each one through ComponentUnderTest and
// then query, configure or serialize it. The reset test constructs the component classes directly
// and listens on their control port. isAdapter hides a dynamic_cast behind a plain function
// pointer, so that a table row can carry its own adapter type.
template <class Adapter>
bool isAdapter(quorix::CAInterface* candidate) {
    return dynamic_cast<Adapter*>(candidate) != nullptr;
}

// A row added to the table is picked up by the tests that loop over it; the reset test names its
// component classes separately.
struct DisplayType {
    const char* typeName;
    const char* description;
    loom::ComponentFactory* (*makeFactory)();
    // The bus slave's instance name; null for the LCD, which has none.
    const char* busSlave;
    // Whether its entries are published through the audio stub's filter.
    bool filtered;
    bool (*isOwnAdapter)(quorix::CAInterface*);
};

const DisplayType kTypes[] = {
    {"TQB2_LCD", "TQB2 LCD I2C interface.", nms::makeTQB2LCDFactory, nullptr, false,
     isAdapter<nms::Component__TQB2_LCD_QEDI>},
    {"TQB2_TouchScreen", "TQB2 Touch Screen", nms::makeTQB2TouchScreenFactory, "qfxbusslave", false,
     isAdapter<nms::Component__TQB2_TouchScreen_QEDI>},
    {"TQB2_Audio", "TQB2 Audio.", nms::makeTQB2AudioFactory, "busslave", true,
     isAdapter<nms::Component__TQB2_Audio_QEDI>},
};

// Keeps the factory's index order, because the comparison expects the component's own entry first
// and the bus slave's entries after it.
std::vector<std::string> entryPaths(loom::ComponentFactory& factory) {
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < factory.getNumberOfEntries(); ++i)
        paths.push_back(factory.getEntry(i)->instancePath);
    return paths;
}

std::vector<std::string> parameterNames(const loom::ComponentInstanceInfo& entry) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < entry.parameterCount; ++i) names.push_back(entry.parameterInfos[i].name);
    return names;
}

TEST(DisplayFactories, DescribeTheTypeThenTheBusSlavesEntries) {
    // A separate bus slave factory serves as the reference, so the expected entries follow the
    // real ones instead of being listed here.
    loom::ComponentFactory* slave = qfx::createBusSlaveFactory();
    for (const DisplayType& type : kTypes) {
        SCOPED_TRACE(type.typeName);
        loom::ComponentFactory* factory = type.makeFactory();
        const loom::ComponentInstanceInfo* own = factory->getEntry(0);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->instancePath, "");
        EXPECT_STREQ(own->targetInfo->targetName, type.typeName);
        EXPECT_STREQ(own->targetInfo->version, "11.22.38");
        EXPECT_STREQ(own->targetInfo->description, type.description);
        EXPECT_STREQ(own->targetInfo->classification, "Peripheral");
        EXPECT_EQ(own->parameterCount, 0u);

        std::vector<std::string> expected{""};
        for (uint32_t i = 0; type.busSlave && i < slave->getNumberOfEntries(); ++i) {
            const std::string& path = slave->getEntry(i)->instancePath;
            // The slave's own entry has an empty path and becomes the bare instance name; a path
            // "a" would become "busslave.a" for the audio stub. The LCD has no slave and keeps its
            // single empty path.
            expected.push_back(path.empty() ? type.busSlave : std::string(type.busSlave) + "." + path);
        }
        EXPECT_EQ(entryPaths(*factory), expected);
        for (uint32_t i = 1; i < factory->getNumberOfEntries(); ++i) {
            const auto names = parameterNames(*factory->getEntry(i));
            // Entry 0 belongs to the component itself, so entry i here matches entry i - 1 of the
            // slave's own factory.
            const auto unfiltered = parameterNames(*slave->getEntry(i - 1));
            if (type.filtered) {
                // The audio stub fixes its window size, so "size" must not be offered as a
                // parameter. The other types pass the slave's parameters through unchanged.
                EXPECT_EQ(std::count(names.begin(), names.end(), "size"), 0);
            } else {
                EXPECT_EQ(names, unfiltered);
            }
        }
        // One index past the end answers null, so a caller can probe for the end of the list.
        EXPECT_EQ(factory->getEntry(factory->getNumberOfEntries()), nullptr);
        factory->release();
    }
    slave->release();
}

class DisplayGlue : public ::testing::Test {
protected:
    // Runs before each test body, so the adapter maker is in place before a component is built.
    DisplayGlue() { periph_rig::installRigAdapterMaker(); }

    zrk_test::FakeScheduler scheduler;
};

TEST_F(DisplayGlue, EveryParameterIdIsUndefined) {
    for (const DisplayType& type : kTypes) {
        SCOPED_TRACE(type.typeName);
        periph_rig::ComponentUnderTest dut(type.makeFactory(), std::string("top:") + type.typeName, {},
                                           zrk_test::FakeScheduler::context());
        auto& component = dut.as<loom::CompositeComponent>();
        const std::string prefix = std::string("error: Component__") + type.typeName + "::";
        uint64_t value = 5;
        std::string text;

        testing::internal::CaptureStdout();
        // A null value pointer answers 3 and prints nothing, although 0x12 is undefined as well:
        // the pointer is checked before the id.
        EXPECT_EQ(component.parameter_read_func(0x12, nullptr), 3u);
        EXPECT_EQ(component.parameter_write_func(0x12, nullptr), 3u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        testing::internal::CaptureStdout();
        // With a usable value the id is looked up, fails with 1 and prints one line. Ids appear as
        // eight lower-case hex digits, so 0xAB is shown as 0x000000ab.
        EXPECT_EQ(component.parameter_read_func(0x1000008E, &value), 1u);
        EXPECT_EQ(component.parameter_read_string_func(0, text), 1u);
        EXPECT_EQ(component.parameter_write_func(0xFFFFFFFF, &value), 1u);
        EXPECT_EQ(component.parameter_write_string_func(0xAB, "x"), 1u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  prefix + "parameter_read_func: undefined parameter id '0x1000008e'\n" + prefix +
                      "parameter_read_string_func: undefined parameter id '0x00000000'\n" + prefix +
                      "parameter_write_func: undefined parameter id '0xffffffff'\n" + prefix +
                      "parameter_write_string_func: undefined parameter id '0x000000ab'\n");
    }
}

TEST_F(DisplayGlue, DebugProtocolAnswersPropertiesAndKeepsOneEntryPerFile) {
    for (const DisplayType& type : kTypes) {
        SCOPED_TRACE(type.typeName);
        periph_rig::ComponentUnderTest dut(type.makeFactory(), std::string("top:") + type.typeName, {},
                                           zrk_test::FakeScheduler::context());
        loom::QEDIProtocol debugger;
        debugger.connectTo(&dut.as<loom::CompositeComponent>().debugProtocolPort());
        // Starts with text so that the unknown property can be seen to clear the output as well as
        // return 1.
        std::string value = "stale";
        EXPECT_EQ(debugger.connector.GetProperty("no_such_property", value), quorix::QEDIReturn_t(1));
        EXPECT_EQ(value, "");
        EXPECT_EQ(debugger.connector.GetProperty("component_name", value), quorix::QEDIReturn_t(0));
        EXPECT_EQ(value, type.typeName);
        EXPECT_EQ(dut.drive().getProperty("component_name"), type.typeName);

        // Nothing below the glue runs software: the load is refused.
        debugger.connector.LoadApplicationFile("image.axf");
        // Filled beforehand to show that the query replaces the map's contents rather than adding
        // to them.
        loom::TextMap files{{"left over", "x"}};
        debugger.connector.GetApplicationsAndCommandLineParams(files);
        EXPECT_EQ(files, loom::TextMap());
    }
}

TEST_F(DisplayGlue, ConfigureBuildsTheAdapterAndTheMapOfTheSubtree) {
    for (const DisplayType& type : kTypes) {
        SCOPED_TRACE(type.typeName);
        const std::string name = std::string("top:") + type.typeName;
        periph_rig::ComponentUnderTest dut(type.makeFactory(), name, {}, zrk_test::FakeScheduler::context());
        // The debug map and the adapters are inspected after this call, which builds them.
        dut.configure();
        const std::string own = dut.component().getName();
        // Checked with ASSERT because at() on the next line would throw for a missing name.
        ASSERT_NE(dut.debugMap().count(own), 0u);
        EXPECT_TRUE(type.isOwnAdapter(dut.debugMap().at(own)));
        // The forwards reach the bus slave, whose debug interface joins the map.
        EXPECT_EQ(dut.debugMap().size(), type.busSlave ? 2u : 1u);
        if (type.busSlave) {
            EXPECT_NE(dut.debugMap().count(own + "." + type.busSlave), 0u);
        }
        const auto& proxies = dut.as<loom::LeafComponent>().childParameterProxies();
        // The touch screen's child is called "qfxbusslave" and has no proxy under this name, so
        // the audio stub alone is expected to have one.
        EXPECT_EQ(proxies.find("busslave") != nullptr, type.filtered) << "a proxy before the filtered child";
        EXPECT_EQ(dut.debugView().registersIn("ExtendedTargetFeatureRegisterGroup"),
                  (std::vector<std::string>{"ETFR: Extended Target Features"}));
    }
}

TEST_F(DisplayGlue, SerializationReportsThatItIsNotImplemented) {
    for (const DisplayType& type : kTypes) {
        SCOPED_TRACE(type.typeName);
        periph_rig::ComponentUnderTest dut(type.makeFactory(), std::string("top:") + type.typeName, {},
                                           zrk_test::FakeScheduler::context());
        // The call reports through the component's message queue, so the text is read from there
        // and not from standard output.
        dut.drive().serializeState("snapshot", nullptr);
        const auto& queued = dut.as<loom::CompositeComponent>().queuedMessages();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].text,
                  std::string(type.typeName) +
                      " : component needs serialization, but it hasn't been implemented yet!\n");
        EXPECT_EQ(queued[0].severity, -1);
    }
}

// The components with an error reported before: the test marks it.
template <class Component>
class AfterErrors : public Component {
public:
    using Component::Component;
    // The `this->` is required: the base is a template parameter, so an inherited member is not
    // found by its bare name.
    void markPriorErrors() { this->errorsSeen_ = 1; }
};

using Messages = std::vector<std::pair<std::string, int>>;

// What a parent's "message" receives from "reset", without and with an
// error reported before.
template <class Component>
Messages messagesOfResets() {
    AfterErrors<Component> component("top:display", zrk_test::FakeScheduler::context(), {});
    loom::LOOMControlProtocol control;
    // Takes the parent's place on the control port. It is bound before the port is connected and
    // lives to the end of the function, because the binding keeps its address.
    struct Receiver {
        Messages received;
        void message(const std::string& text, int severity) { received.emplace_back(text, severity); }
    } parent;
    loom::bindBehaviour<&Receiver::message>(control.connector.message, &parent);
    control.connectTo(component.findPort("$control"));
    control.connector.init();
    // A reset without earlier errors must send nothing. Both resets feed the same list, so a
    // message from this one would break the comparison with a single entry.
    control.connector.reset(0);
    component.markPriorErrors();
    control.connector.reset(0);
    return parent.received;
}

TEST_F(DisplayGlue, ResetAfterPriorErrorsEndsTheRun) {
    // Two resets, one message: just the reset after the marked error reports, with severity -2,
    // where the serialization report uses -1.
    const Messages fatal{{"Shutting down due to prior errors.", -2}};
    EXPECT_EQ(messagesOfResets<nms::Component__TQB2_LCD>(), fatal);
    EXPECT_EQ(messagesOfResets<nms::Component__TQB2_TouchScreen>(), fatal);
    EXPECT_EQ(messagesOfResets<nms::Component__TQB2_Audio>(), fatal);
}

}  // namespace
