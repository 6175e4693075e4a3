// The bridges' factories: their metadata entries against the tables of the
// three types, and instantiate's handling of a constructor that throws.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "debug/core/factory_handle.h"
#include "framework/component/component.h"
#include "debug/core/single_entry_factory.h"
#include "hostio/bridges/vio_bridge_factory.h"
#include "hostio/bridges/vsi_bridge_factory.h"
#include "hostio/bridges/vsocket_bridge_factory.h"

namespace bridges_test {
namespace {

// The fields follow the order that reads best in the table below, not that of QEDIParameterInfo_t,
// whose initialisers further down put the description fourth.
struct ExpectedParameter {
    uint32_t id;
    const char* name;
    uint32_t type;
    int64_t minimum;
    int64_t maximum;
    int64_t defaultValue;
    const char* defaultText;
    const char* description;
};

// What one factory must publish. The make function is called once for the entry, and the handle in
// the test holds the factory it returns.
struct ExpectedEntry {
    loom::ComponentFactory* (*make)();
    const char* type;
    const char* description;
    std::vector<ExpectedParameter> parameters;
};

TEST(BridgeFactories, EntriesMatchTheTypeTables) {
    const ExpectedEntry entries[] = {
        {KPX::makeVSocketBridgeFactory,
         "VSocketBridge",
         "Velk Virtual Socket bridge",
         {{1, "name", quorix::QEDI_PARAM_STRING, 0, 0, 0, "", "Name of the component"},
          {2, "external_bind", quorix::QEDI_PARAM_BOOL, 0, 1, 0, "",
           "Allow guest sockets to bind to non-loopback host addresses (exposes guest servers to other "
           "hosts)"}}},
        {KPX::makeVIOBridgeFactory,
         "VIOBridge",
         "Velk Virtual I/O bridge",
         {{1, "vio_basename", quorix::QEDI_PARAM_STRING, 0, 0, 0, "velk_vio",
           "Basename of scripts to use for VIO"},
          {2, "vio_path", quorix::QEDI_PARAM_STRING, 0, 0, 0, "", "Path to find python scripts for VIO"}}},
        {KPX::makeVSIBridgeFactory,
         "VSIBridge",
         "Velk Virtual stream interface bridge",
         {{1, "vsi_idx", quorix::QEDI_PARAM_INT, 0, 16, 0, "", "Index to use for VSI"},
          {2, "vsi_basename", quorix::QEDI_PARAM_STRING, 0, 0, 0, "velk_vsi",
           "Basename of scripts to use for VSI"},
          {3, "vsi_path", quorix::QEDI_PARAM_STRING, 0, 0, 0, "", "Path to find python scripts for VSI"}}},
    };
    for (const ExpectedEntry& expected : entries) {
        const loom::FactoryHandle factory(expected.make());
        // Fatal, since the next line takes entry 0.
        ASSERT_EQ(factory->getNumberOfEntries(), 1u) << expected.type;
        const loom::ComponentInstanceInfo* entry = factory->getEntry(0);
        EXPECT_EQ(entry->instancePath, "");
        const quorix::QEDITargetInfo_t& target = *entry->targetInfo;
        EXPECT_STREQ(target.targetName, expected.type);
        EXPECT_STREQ(target.version, "unreleased");
        EXPECT_STREQ(target.description, expected.description);
        EXPECT_STREQ(target.classification, "Peripheral");
        EXPECT_EQ(target.parameterCount, expected.parameters.size());
        // The parameter count is published in two places, the target info and the entry. This one
        // is fatal because the loop below indexes the entry's parameter array by the expected
        // count and would read past a shorter one.
        ASSERT_EQ(entry->parameterCount, expected.parameters.size()) << expected.type;
        for (size_t n = 0; n < expected.parameters.size(); ++n) {
            const quorix::QEDIParameterInfo_t& actual = entry->parameterInfos[n];
            const ExpectedParameter& want = expected.parameters[n];
            EXPECT_EQ(actual.id, want.id) << want.name;
            EXPECT_STREQ(actual.name, want.name);
            EXPECT_EQ(actual.dataType, want.type) << want.name;
            EXPECT_EQ(actual.isRunTime, 0u) << want.name;
            EXPECT_EQ(actual.minValue, want.minimum) << want.name;
            EXPECT_EQ(actual.maxValue, want.maximum) << want.name;
            EXPECT_EQ(actual.defaultValue, want.defaultValue) << want.name;
            EXPECT_STREQ(actual.defaultString, want.defaultText);
            EXPECT_STREQ(actual.description, want.description);
        }
    }
}

// Raised by FailingBridge's operator delete. It lives outside the class because no instance
// survives to be asked.
int classDeallocations = 0;

// A bridge whose constructor fails; its class allocation counts releases.
class FailingBridge : public loom::Component {
public:
    FailingBridge(const std::string& name, loom::SimulationEngine* engine, const loom::Params&)
        : loom::Component(name, engine) {
        // The base class is fully built at this point, so the language destroys it first and then
        // releases the storage with the operator delete that matches the operator new used.
        throw std::invalid_argument("bad parameters");
    }
    // Both operators forward to MTDomainBase, so memory is returned to the same allocator it came
    // from; the class adds nothing but the count.
    static void* operator new(std::size_t size) { return loom::MTDomainBase::operator new(size); }
    static void operator delete(void* memory) noexcept {
        ++classDeallocations;
        loom::MTDomainBase::operator delete(memory);
    }
};

const quorix::QEDIParameterInfo_t kNoParameters[] = {
    {1, "name", quorix::QEDI_PARAM_STRING, "Name of the component", 0, 0, 0, 0, ""},
};
const quorix::QEDITargetInfo_t kFailingTarget("Failing", "unreleased", "", "Peripheral", 1);

// The factory must let the constructor's exception reach the caller with its type intact. A count
// of 0 would mean that the storage leaked or was released by some other operator delete, and 2
// that it was released twice.
TEST(BridgeFactories, ConstructorFailureReleasesTheStorageThroughTheClassAndPassesOn) {
    const loom::FactoryHandle factory(
        new loom::SingleEntryFactory<FailingBridge>(kFailingTarget, kNoParameters));
    EXPECT_THROW(factory->instantiate("board:failing", nullptr, {}), std::invalid_argument);
    EXPECT_EQ(classDeallocations, 1);
}

// Filled by the constructor of RecordingBridge, as the factory returns only a ComponentBase,
// through which the test could not ask for the map.
loom::Params receivedParameters;

// A component that keeps the map its factory handed it.
class RecordingBridge : public loom::Component {
public:
    RecordingBridge(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params)
        : loom::Component(name, engine) {
        // A copy, so the test can compare it after instantiate has returned.
        receivedParameters = params;
    }
};

// Covers each way a default is published: a string takes its default from the text in the last
// field, while a number or a boolean takes it from the integer before that. The default of path is
// there to lose against the caller's value.
const quorix::QEDIParameterInfo_t kDefaultedParameters[] = {
    {1, "basename", quorix::QEDI_PARAM_STRING, "", 0, 0, 0, 0, "velk_vsi"},
    {2, "index", quorix::QEDI_PARAM_INT, "", 0, 0, 16, 7, ""},
    {3, "start", quorix::QEDI_PARAM_BOOL, "", 0, 0, 1, 1, ""},
    {4, "path", quorix::QEDI_PARAM_STRING, "", 0, 0, 0, 0, "unused"},
};
const quorix::QEDITargetInfo_t kDefaultedTarget("Defaulted", "unreleased", "", "Peripheral", 4);

// The factory completes the caller's map before the constructor sees it. Defaults arrive as text,
// so the integer 7 becomes "7" and the boolean 1 becomes "true"; a value the caller gave wins over
// the default, and a key that no parameter describes is passed on.
TEST(BridgeFactories, AParameterNobodySetHasItsPublishedDefault) {
    const loom::FactoryHandle factory(
        new loom::SingleEntryFactory<RecordingBridge>(kDefaultedTarget, kDefaultedParameters));
    std::unique_ptr<loom::ComponentBase> made(
        factory->instantiate("board:defaulted", nullptr, {{"path", "/scripts"}, {"other", "kept"}}));
    const loom::Params expected{
        {"basename", "velk_vsi"}, {"index", "7"}, {"start", "true"}, {"path", "/scripts"}, {"other", "kept"}};
    // Comparing whole maps also catches keys that should not be there.
    EXPECT_EQ(receivedParameters, expected);
}

}  // namespace
}  // namespace bridges_test
