// The processor-model library that the program loads: its entry points,
// its metadata and the ports of the core it builds.
#include "debug/core/factory_handle.h"
#include "platform/processor_factory.h"

#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "framework/component/component_base.h"
#include "framework/port/port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Opens the library and asks it for the one model these tests use. The returned pointer owns the
// factory and hands it to loom::ReleaseFactory at the end of its scope instead of deleting it.
std::unique_ptr<loom::ShimFactory, loom::ReleaseFactory> coreFactory() {
    LibraryHandle library = openLibraryPath(ZRK_TEST_CORE_LIBRARY, false);
    // GoogleTest's ASSERT macros need a function returning void, so a failed open is only recorded
    // here, with the loader's error text, and the next statement still runs.
    EXPECT_NE(library, nullptr) << lastLibraryError();
    return std::unique_ptr<loom::ShimFactory, loom::ReleaseFactory>(
        loadProcessorFactoryFrom(library, "VELK_Tessel-Z44"));
}

TEST(TesselCoreLibrary, RefusesOtherModels) {
    LibraryHandle library = openLibraryPath(ZRK_TEST_CORE_LIBRARY, false);
    // An unknown model name must be reported by an exception of type std::runtime_error or one
    // derived from it; a null return would fail the test.
    EXPECT_THROW(loadProcessorFactoryFrom(library, "VELK_Other"), std::runtime_error);
}

// One expected row of the parameter table. The bounds are 64-bit and signed, so a maximum such as
// 0xFFFFFFFF stays 4294967295 and does not turn into -1.
struct ParameterRow {
    const char* name;
    uint32_t id;
    int64_t min;
    int64_t max;
    int64_t defaultValue;
    const char* description;
};

TEST(TesselCoreLibrary, PublishesOneEntryWithTheFiveParameters) {
    auto factory = coreFactory();
    // Ends the test on a wrong count, before entry 0 is used.
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo* entry = factory->getEntry(0);
    EXPECT_EQ(entry->instancePath, "");
    EXPECT_STREQ(entry->targetInfo->instanceName, "");
    EXPECT_STREQ(entry->targetInfo->targetName, "VELKTesselZ44JXT");
    // One version text with the core's debug adapter.
    EXPECT_STREQ(entry->targetInfo->version, "11.22.38");
    EXPECT_EQ(entry->targetInfo->executesSoftware, 1);
    // The rows are compared by index, so their order is part of what is checked, with ids rising
    // by one from 0x10000002.
    const ParameterRow rows[] = {
        {"INITNSVTOR", 0x10000002, 0, 0xFFFFFF80, 0, "Non-Secure vector-table offset at reset"},
        {"INITSVTOR", 0x10000003, 0, 0xFFFFFF80, 0x10000000, "Secure vector-table offset at reset"},
        {"NUMIRQ", 0x10000004, 1, 480, 32, "Number of user interrupts"},
        {"SAU", 0x10000005, 0, 8, 8, "Number of SAU regions (0 => no SAU)"},
        {"master_id", 0x10000006, 0, 0xFFFFFFFF, 0, "Master ID presented in bus transactions"},
    };
    // Must stop the test on a mismatch: the loop below indexes parameterInfos up to the number of
    // rows, and a shorter table would be read past its end.
    ASSERT_EQ(entry->parameterCount, std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const quorix::QEDIParameterInfo_t& info = entry->parameterInfos[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(info.name, rows[i].name);
        EXPECT_EQ(info.id, rows[i].id);
        EXPECT_EQ(info.dataType, static_cast<uint32_t>(quorix::QEDI_PARAM_INT));
        EXPECT_EQ(info.minValue, rows[i].min);
        EXPECT_EQ(info.maxValue, rows[i].max);
        EXPECT_EQ(info.defaultValue, rows[i].defaultValue);
        EXPECT_STREQ(info.description, rows[i].description);
    }
}

TEST(TesselCoreLibrary, CorePublishesEveryPortThePlatformBinds) {
    // Declared before the core, so it is destroyed after it: the factory is still held while the
    // core is torn down.
    auto factory = coreFactory();
    // NUMIRQ does not limit the published interrupt lines.
    std::unique_ptr<loom::ComponentBase> core(factory->instantiate("top:cpu1", nullptr, {{"NUMIRQ", "64"}}));
    ASSERT_NE(core, nullptr);
    const char* names[] = {"idau_invalidate_region",
                           "clk_in",
                           "stclk",
                           "nmi",
                           "dbgen",
                           "niden",
                           "spiden",
                           "spniden",
                           "cpuwait",
                           "initsvtor",
                           "poreset",
                           "sysreset",
                           "lockup",
                           "sysresetreq",
                           "sleeping",
                           "ticks",
                           "$control"};
    for (const char* name : names) EXPECT_NE(core->lookupPort(name), nullptr) << name;
    EXPECT_NE(core->lookupPortIndexed("irq", 0), nullptr);
    // 479 is the last line and 480 the first refused, although this core was built with NUMIRQ at
    // 64.
    EXPECT_NE(core->lookupPortIndexed("irq", 479), nullptr);
    EXPECT_EQ(core->lookupPortIndexed("irq", 480), nullptr);
    EXPECT_EQ(core->lookupPort("ticks")->findBehaviour("getValue") != nullptr, true);
    // The bus ports the top binds to the board, the attribution unit and the bus decoder.
    for (const char* name : {"qfxbus_m", "idau", "ahbs"}) {
        // A missing port ends the whole test here, since the protocol check would otherwise go
        // through a null pointer.
        loom::Port* port = core->lookupPort(name);
        ASSERT_NE(port, nullptr) << name;
        EXPECT_EQ(port->getProtocolName(), "VELK::qfx.QFXBus") << name;
    }
}

}  // namespace
