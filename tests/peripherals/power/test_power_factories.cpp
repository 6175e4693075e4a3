// The factories of the power policy unit and the matrix: their one entry,
// their parameter records, and reference counting.
#include <gtest/gtest.h>

#include <cstdint>

#include "peripherals/power/pdcm_factory.h"
#include "peripherals/power/ppu_v0_factory.h"

namespace power_factory_test {
namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// One row of the expected table, compared field by field with the record at the same position. The
// order of the rows is therefore part of the check, and the id equals the position.
struct ExpectedParameter {
    uint32_t id;
    const char* name;
    uint32_t type;
    // Limits are integers for every type: booleans use 0 and 1, and the text parameter has 0 for
    // both limits and for the numeric default.
    int64_t minValue;
    int64_t maxValue;
    int64_t defaultValue;
    // The default as text, kept beside the number. For a text parameter this is the one that
    // carries the value, such as r0p0.
    const char* defaultText;
    const char* description;
};

constexpr uint32_t kInt = quorix::QEDI_PARAM_INT;
constexpr uint32_t kBool = quorix::QEDI_PARAM_BOOL;
constexpr uint32_t kText = quorix::QEDI_PARAM_STRING;

// clang-format off
const ExpectedParameter kUnitParameters[] = {
    {0,  "device_channels",        kInt,  0, 8, 0, "0",     "Number of device channels (0: P-Channel, 1-8: Q-Channels)"},
    {1,  "default_power_state_on", kBool, 0, 1, 0, "false", "Default power state ON"},
    {2,  "func_ret",               kInt,  0, 2, 0, "0",     "Functional Retention (0: not supported, 1: static, 2: dynamic)"},
    {3,  "mem_off",                kInt,  0, 2, 0, "0",     "Memory Off (0: not supported, 1: static, 2: dynamic)"},
    {4,  "full_ret",               kInt,  0, 2, 0, "0",     "Full Retention (0: not supported, 1: static, 2: dynamic)"},
    {5,  "mem_ret",                kInt,  0, 2, 0, "0",     "Memory Retention (0: not supported, 1: static, 2: dynamic)"},
    {6,  "dynamic_off",            kBool, 0, 1, 0, "false", "Dynamic Off"},
    {7,  "dynamic_on",             kBool, 0, 1, 0, "false", "Dynamic On"},
    {8,  "logic_ret",              kInt,  0, 2, 0, "0",     "Logic Retention (0: not supported, 1: static, 2: dynamic)"},
    {9,  "dynamic_warm_reset",     kBool, 0, 1, 0, "false", "Dynamic Warm Reset"},
    {10, "use_active_signal",      kBool, 0, 1, 0, "false", "Use device-active signal"},
    {11, "revision",               kText, 0, 0, 0, "r0p0",  "Revision"},
};
// A single integer from 0 to 1, the choice of unit version that decides which state code the
// matrix takes as ON.
const ExpectedParameter kMatrixParameters[] = {
    {0, "ppu_version", kInt, 0, 1, 0, "0", "The target PPU version (0: v0.8 based PPU, 1: v1.1 based PPU)"},
};
// clang-format on

struct ExpectedType {
    const char* name;
    const char* description;
    const ExpectedParameter* parameters;
    // Travels with the pointer because an array's length is lost once it is passed as a pointer.
    uint32_t parameterCount;
};

// Borrows the factory and leaves its reference count to the caller. A failed ASSERT here leaves
// this function only, so the caller goes on and still reaches its releases.
void expectSingleEntry(loom::ComponentFactory& factory, const ExpectedType& type) {
    ASSERT_EQ(factory.getNumberOfEntries(), 1u);
    // An index one past the last entry gives null and not an error.
    EXPECT_EQ(factory.getEntry(1), nullptr);
    const loom::ComponentInstanceInfo* entry = factory.getEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(factory.findEntry(""), entry);
    // A name that has no entry gives null as well.
    EXPECT_EQ(factory.findEntry("busslave"), nullptr);
    EXPECT_EQ(entry->instancePath, "");
    // Compares the characters, since the strings of the record and of the table are separate
    // objects.
    EXPECT_STREQ(entry->targetInfo->targetName, type.name);
    EXPECT_STREQ(entry->targetInfo->version, "unreleased");
    EXPECT_STREQ(entry->targetInfo->description, type.description);
    EXPECT_STREQ(entry->targetInfo->classification, "Peripheral");
    // The count is stored twice, in the target record and in the entry, and the two must agree.
    EXPECT_EQ(entry->targetInfo->parameterCount, type.parameterCount);
    // An ASSERT because the loop below indexes the entry's records by this count and would run
    // past them if it were smaller.
    ASSERT_EQ(entry->parameterCount, type.parameterCount);
    for (uint32_t i = 0; i < type.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& record = entry->parameterInfos[i];
        const ExpectedParameter& expected = type.parameters[i];
        // Adds the parameter's name to a failure, which would otherwise show just the two values.
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(record.id, expected.id);
        EXPECT_STREQ(record.name, expected.name);
        EXPECT_EQ(record.dataType, expected.type);
        // Applies to all the parameters of both types, so the table has no column for it.
        EXPECT_EQ(record.isRunTime, 0u);
        EXPECT_EQ(record.minValue, expected.minValue);
        EXPECT_EQ(record.maxValue, expected.maxValue);
        EXPECT_EQ(record.defaultValue, expected.defaultValue);
        EXPECT_STREQ(record.defaultString, expected.defaultText);
        EXPECT_STREQ(record.description, expected.description);
    }
}

TEST(PowerFactories, EachListsItsTypeAndParametersInOneEntry) {
    loom::GLRComponentFactory* unit = gen::create_PPUv0_factory();
    // The table's length is taken with std::size while it is still an array, so a new row is
    // counted without another edit.
    expectSingleEntry(*unit, {"PPUv0", "VELK Power Policy Unit (PPU) architectural model", kUnitParameters,
                              static_cast<uint32_t>(std::size(kUnitParameters))});
    loom::GLRComponentFactory* matrix = gen::create_PDCM_factory();
    expectSingleEntry(*matrix, {"PDCM", "VELK Power Dependency Control Matrix (PDCM) model",
                                kMatrixParameters, static_cast<uint32_t>(std::size(kMatrixParameters))});
    // A new factory on every call.
    loom::GLRComponentFactory* second = gen::create_PPUv0_factory();
    // The first unit factory is still held at this point. Had it been released before, the new one
    // could have received the same address and the comparison would prove nothing.
    EXPECT_NE(second, unit);
    // Each factory is released once by the test that created it, which drops the single reference
    // it was born with.
    second->release();
    unit->release();
    matrix->release();
}

// A factory that tells when it is destroyed.
template <class Factory>
class WatchedFactory : public Factory {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the factory.
    explicit WatchedFactory(bool& destroyed) : destroyed_(destroyed) {}
    // The override compiles only if the base destructor is virtual, and that is what lets a delete
    // through a base pointer reach this one and set the flag.
    ~WatchedFactory() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

// A new factory starts with one reference and addReference makes it two. The first release brings
// it back to one and the flag stays false; the second reaches zero and the factory deletes itself.
template <class Factory>
void expectDestroyedAtTheSecondRelease() {
    bool destroyed = false;
    // Made with new because release does the deleting; an object on the stack would be destroyed
    // twice.
    auto* factory = new WatchedFactory<Factory>(destroyed);
    factory->addReference();
    factory->release();
    EXPECT_FALSE(destroyed);
    factory->release();
    // The pointer is dangling by now, so the check reads the local flag and does not touch the
    // factory.
    EXPECT_TRUE(destroyed);
}

// Run for both types, since each factory class is checked with its own destructor.
TEST(PowerFactories, TheSecondOfTwoReleasesDestroysTheFactory) {
    expectDestroyedAtTheSecondRelease<gen::PPUv0ComponentFactory>();
    expectDestroyedAtTheSecondRelease<gen::PDCMComponentFactory>();
}

}  // namespace
}  // namespace power_factory_test
