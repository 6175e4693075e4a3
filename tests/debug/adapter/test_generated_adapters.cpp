// The debug adapters of generated components: their rows, target features,
// the bypass command "GetFeatures" and the maker framework code calls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debug/adapter/generated_adapter.h"
#include "framework/component/loom_composer_component.h"
#include "debug/adapter/generated_adapter_maker.h"
#include "debug/adapter/thread_component_adapters.h"
#include "debug/core/debug_adapter_maker.h"
#include "framework/threadcomp/generated_factories.h"
#include "tests/support/fake_scheduler.h"
#include "tests/support/release_text.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Checks that the generated adapter table holds the expected types and versions in a fixed order,
// and that adapters built from its rows report target features, instance names and bypass answers
// correctly. Tests build an adapter either directly from a row or through glr::makeDebugAdapter,
// which picks the row by type name. The maker gives null until glr::installDebugAdapterMaker has
// run, and no test here undoes that call. Within one process, the test that expects null
// beforehand therefore has to run ahead of those that install the maker.
struct ExpectedRow {
    const char* type;
    const char* version;
};

// The adapters as the component types list them, "release" spelled out.
const ExpectedRow kExpectedRows[] = {
    {"ZRK_TQB2_Tessel_Z44_UVO", "1.0"},
    {"ZRK_TQB2_UVO", "11.22.38"},
    {"QWELL_GPIO", "11.22.38"},
    {"GPIO_Connection_Test", "1.0"},
    {"GPIO_Port_Transfer", "1.0"},
    {"GPIO1_Connection_Test", "1.0"},
    {"RAMDevice", "11.22.38"},
    {"QWELL_UART", "11.22.38"},
    {"TQB2_VGA", "11.22.38"},
    {"TarnSS_PeripheralProtectionController", "11.22.38"},
    {"QWELL_SysCtrl", "11.22.38"},
    {"QWELL_Watchdog", "11.22.38"},
    {"OrGate", "11.22.38"},
    {"BD417_DMAC", "11.22.38"},
    {"ClockTimerThread", "11.22.38"},
    {"ClockTimerThread64", "11.22.38"},
    {"SchedulerThread", "11.22.38"},
    {"SchedulerThreadEvent", "11.22.38"},
    {"LabellerIdauSecurity", "11.22.38"},
    {"SecurityModifier", "11.22.38"},
    {"QFXBusRouter", "11.22.38"},
    {"QFXBusExclusiveSquasher", "11.22.38"},
    {"FPGA_SysCtrl", "11.22.38"},
    {"CounterModule", "11.22.38"},
    {"TarnSS_MemoryProtectionController", "11.22.38"},
    {"TQB2_Audio", "11.22.38"},
    {"QWELL_DualTimer", "11.22.38"},
    {"TQB2_LCD", "11.22.38"},
    {"TQB2_SecureCtrl", "11.22.38"},
    {"QWELL_Timer", "11.22.38"},
    {"TQB2_Visualisation", "11.22.38"},
    {"BS223_SSP_TQB2", "0.0.2479"},
    {"SignalRouter", "unreleased"},
    {"HLX200", "11.22.38"},
    {"TarnSS_AccessControlGate", "11.22.38"},
    {"TarnSS_CPUIdentity", "11.22.38"},
    {"TarnSS_SystemControl", "11.22.38"},
    {"TarnSS_SystemInfo", "11.22.38"},
    {"TarnSS_MessageHandlingUnit", "11.22.38"},
    {"TAVI_DualTimer", "1.0"},
    {"TQB2_TouchScreen", "11.22.38"},
    {"VELKTesselZ44JXT", "11.22.38"},
};

// Rows are compared by index, so order counts as well as content: a type added to the generated
// table needs its entry at the same position in kExpectedRows.
TEST(GeneratedAdapterRows, MatchTheComponentTypes) {
    // A count mismatch ends the test here, because the loop uses one index for both tables and
    // would read past the shorter one.
    ASSERT_EQ(loom::kGeneratedAdapterRowCount, std::size(kExpectedRows));
    for (std::size_t i = 0; i < std::size(kExpectedRows); ++i) {
        const ExpectedRow& expected = kExpectedRows[i];
        const loom::GeneratedAdapterRow& row = loom::kGeneratedAdapterRows[i];
        EXPECT_STREQ(row.typeName, expected.type);
        EXPECT_STREQ(row.version, expected.version) << expected.type;
        // RAMDevice is the one type whose row must be marked ramContents; the other rows must
        // carry none.
        const bool ram = std::strcmp(expected.type, "RAMDevice") == 0;
        EXPECT_EQ(row.special,
                  ram ? loom::GeneratedAdapterSpecial::ramContents : loom::GeneratedAdapterSpecial::none)
            << expected.type;
        // Comparing addresses rather than names also catches a type listed twice, since the lookup
        // can return only one of the two rows.
        EXPECT_EQ(loom::findGeneratedAdapterRow(expected.type), &row);
    }
    // An unknown name and a null name both have to come back as null.
    EXPECT_EQ(loom::findGeneratedAdapterRow("NoSuchType"), nullptr);
    EXPECT_EQ(loom::findGeneratedAdapterRow(nullptr), nullptr);
}

// A generated component without a type of its own here.
class StandInComponent : public LoomComposerComponent {
public:
    // Only the qualified name is filled in. The adapters take their instance name from it:
    // "top:gpio0" gives "gpio0".
    explicit StandInComponent(const char* qualifiedName)
        : LoomComposerComponent(qualifiedName, nullptr, {}, nullptr) {}
};

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed call the test goes on with whatever the structure holds.
quorix::QEDITargetFeatures_t featuresOf(quorix::QEDI& adapter) {
    quorix::QEDITargetFeatures_t features;
    EXPECT_EQ(adapter.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    return features;
}

// Two types with different versions run against the same component name, which shows that name and
// version follow the row and not the component.
TEST(GeneratedAdapter, TargetFeaturesComeFromTheRow) {
    struct Case {
        const char* type;
        const char* version;
    };
    for (const Case& c : {Case{"QWELL_GPIO", "11.22.38"}, Case{"GPIO_Port_Transfer", "1.0"}}) {
        StandInComponent component("top:gpio0");
        // The lookup result is dereferenced at once, so a type added to this list must have a row.
        // The component is declared first and so outlives the adapter that points to it.
        loom::GeneratedAdapter adapter(*loom::findGeneratedAdapterRow(c.type), &component, nullptr);
        const quorix::QEDITargetFeatures_t features = featuresOf(adapter);
        EXPECT_STREQ(features.featureName, c.type);
        EXPECT_STREQ(features.featureVersion, c.version);
        EXPECT_EQ(features.flagB, 0u);
        EXPECT_EQ(features.pcRegisterId, 0xFFFFFFFFu);
        EXPECT_EQ(features.flagC, 1u);
        // The component's register table names the "ETFR" register, not the row.
        EXPECT_EQ(features.extendedTargetFeatureRegisterId, 0xFFFFFFFFu);
        EXPECT_EQ(adapter.getInstanceName(), "gpio0");
    }
}

// A null component is accepted: the name is then an empty string and the pointer is not followed.
TEST(GeneratedAdapter, WithoutComponentHasAnEmptyInstanceName) {
    loom::GeneratedAdapter adapter(loom::kGeneratedAdapterRows[0], nullptr, nullptr);
    EXPECT_EQ(adapter.getInstanceName(), "");
}

// The value must differ from zero and from the characters of the expected answers, or an
// overwritten byte could pass for an untouched one.
constexpr char kUntouched = 'x';

// The response holds the whole buffer, zero bytes and guard bytes included, so comparing it checks
// what was written as well as what was left alone.
struct BypassAnswer {
    quorix::QEDIReturn_t result;
    std::string response;
};

// Sends `command` with `commandSize` into a buffer of `responseSize` bytes
// (plus guard bytes), all preset to kUntouched.
BypassAnswer bypass(quorix::QEDI& target, const char* command, uint32_t commandSize, uint32_t responseSize) {
    // Four bytes beyond the announced size reveal an overrun. They also keep the buffer pointer
    // usable when responseSize is 0, so that case tests the size and not a null pointer.
    std::string buffer(responseSize + 4, kUntouched);
    const quorix::QEDIReturn_t result =
        target.QEDIXfaceBypass(commandSize, command, responseSize, buffer.data());
    return {result, buffer};
}

std::string untouched(std::size_t length) {
    return std::string(length, kUntouched);
}

// The command size 12 is the 11 characters of the keyword plus its terminator. The answer has 12
// characters, so 13 bytes hold it whole. With 5 bytes, four characters and a terminator remain,
// "::VE"; with 1 byte only the terminator does; and 0 bytes are refused with the buffer unchanged.
TEST(GeneratedAdapter, GetFeaturesAnswersWithTheCutText) {
    struct Case {
        const char* command;
        uint32_t commandSize;
        uint32_t responseSize;
        quorix::QEDIReturn_t result;
        std::string response;  // the whole buffer, guard bytes included
    };
    // Expected texts are built with an explicit length, since a plain literal would end at its
    // first zero byte. The 16-byte case shows that space after the text is filled with zeros.
    // "GetFeaturesXYZ" shows that the keyword matches as a prefix.
    const Case cases[] = {
        {"GetFeatures", 12, 13, quorix::QEDI_RET_OK, std::string("::VESPERKIT:\0", 13) + untouched(4)},
        {"GetFeatures", 12, 16, quorix::QEDI_RET_OK, std::string("::VESPERKIT:\0\0\0\0", 16) + untouched(4)},
        {"GetFeatures", 12, 5, quorix::QEDI_RET_OK, std::string("::VE\0", 5) + untouched(4)},
        {"GetFeatures", 12, 1, quorix::QEDI_RET_OK, std::string(1, '\0') + untouched(4)},
        {"GetFeatures", 12, 0, quorix::QEDI_RET_INVALID_ARGUMENT, untouched(4)},
        {"GetFeaturesXYZ", 15, 13, quorix::QEDI_RET_OK, std::string("::VESPERKIT:\0", 13) + untouched(4)},
        // The size may count more than the text holds: the match reads no further than the keyword.
        {"GetFeatures", 100, 13, quorix::QEDI_RET_OK, std::string("::VESPERKIT:\0", 13) + untouched(4)},
    };
    loom::GeneratedAdapter adapter(loom::kGeneratedAdapterRows[0], nullptr, nullptr);
    for (const Case& c : cases) {
        const BypassAnswer answer = bypass(adapter, c.command, c.commandSize, c.responseSize);
        EXPECT_EQ(answer.result, c.result) << c.command << " " << c.commandSize << " " << c.responseSize;
        EXPECT_EQ(answer.response, c.response) << c.command << " " << c.commandSize << " " << c.responseSize;
    }
    // Called directly because the bypass helper always supplies a buffer; a null one is refused
    // even with a sufficient size.
    EXPECT_EQ(adapter.QEDIXfaceBypass(12, "GetFeatures", 13, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

// Either a null command or a size of 0 counts as empty, even when the other argument is valid.
TEST(GeneratedAdapter, RefusesAnEmptyCommand) {
    loom::GeneratedAdapter adapter(loom::kGeneratedAdapterRows[0], nullptr, nullptr);
    EXPECT_EQ(bypass(adapter, nullptr, 12, 16).result, quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(bypass(adapter, "GetFeatures", 0, 16).result, quorix::QEDI_RET_INVALID_ARGUMENT);
}

// Results are checked against fixed values and against a plain QEDIBase. The fixed values catch a
// change in the base itself, which a comparison of the two alone would miss.
TEST(GeneratedAdapter, OtherCommandsAreTheBasesToAnswer) {
    struct Case {
        const char* command;
        uint32_t commandSize;
        quorix::QEDIReturn_t result;
    };
    // Apart from the first case, sizes include the terminator: "LoadApp:image.axf" has 17
    // characters and is sent as 18. "getfeatures" shows that the match is case-sensitive.
    const Case cases[] = {
        // The size does not reach past the keyword: no terminator within it.
        {"GetFeatures", 11, quorix::QEDI_RET_INVALID_ARGUMENT},
        {"GetFeature", 11, quorix::QEDI_RET_UNKNOWN_COMMAND},
        {"getfeatures", 12, quorix::QEDI_RET_UNKNOWN_COMMAND},
        {"LoadApp:image.axf", 18, quorix::QEDI_RET_NOT_SUPPORTED},
        {"GetProfiledRegs", 16, quorix::QEDI_RET_OK},
    };
    loom::GeneratedAdapter adapter(loom::kGeneratedAdapterRows[0], nullptr, nullptr);
    loom::QEDIBase base("", nullptr);
    for (const Case& c : cases) {
        const BypassAnswer answer = bypass(adapter, c.command, c.commandSize, 32);
        EXPECT_EQ(answer.result, c.result) << c.command << " " << c.commandSize;
        // The same command goes to the base with an equally preset buffer, so the responses must
        // agree byte for byte, untouched bytes included.
        const BypassAnswer expected = bypass(base, c.command, c.commandSize, 32);
        EXPECT_EQ(answer.result, expected.result) << c.command << " " << c.commandSize;
        EXPECT_EQ(answer.response, expected.response) << c.command << " " << c.commandSize;
    }
}

// The first request must stay ahead of the installation: QWELL_GPIO has a row, so null there can
// only be due to the maker not being installed.
TEST(DebugAdapterMaker, MakesNothingUntilInstalledAndForTypesWithoutAnAdapter) {
    StandInComponent component("top:gpio0");
    EXPECT_EQ(glr::makeDebugAdapter("QWELL_GPIO", &component, nullptr), nullptr);
    glr::installDebugAdapterMaker();
    EXPECT_EQ(glr::makeDebugAdapter("NoSuchType", &component, nullptr), nullptr);
    EXPECT_EQ(glr::makeDebugAdapter(nullptr, &component, nullptr), nullptr);
    // The RAM device's adapter needs its component's accessors.
    EXPECT_EQ(glr::makeDebugAdapter("RAMDevice", &component, nullptr), nullptr);
}

TEST(DebugAdapterMaker, MakesTheAdapterOfTheTypesRow) {
    glr::installDebugAdapterMaker();
    StandInComponent component("top:gpio0");
    // The caller owns the adapter. It is declared after the component and so is destroyed before
    // it.
    std::unique_ptr<quorix::QEDI> adapter(glr::makeDebugAdapter("QWELL_GPIO", &component, nullptr));
    ASSERT_NE(adapter, nullptr);
    const quorix::QEDITargetFeatures_t features = featuresOf(*adapter);
    EXPECT_STREQ(features.featureName, "QWELL_GPIO");
    // The instance name is reached through qediBaseView, since the pointer held here is of the
    // interface type.
    EXPECT_EQ(loom::qediBaseView(adapter.get())->getInstanceName(), "gpio0");
}

// Builds a real component through its factory, asks the maker for an adapter by the component's
// own type name, and checks that the result is of class Adapter and not merely an adapter with the
// right row.
template <class Adapter>
void expectDeclaredAdapter(loom::ComponentFactory* (*makeFactory)()) {
    loom::ComponentFactory* factory = makeFactory();
    // The factory is released right after this one use; the component is owned separately and
    // stays in use for the rest of the function.
    std::unique_ptr<loom::ComponentBase> component(
        factory->instantiate("top:thread0", zrk_test::FakeScheduler::context(), {}));
    factory->release();
    // Stops the check if the factory built another class, because the maker would then have no
    // reason to choose Adapter.
    auto* generated = dynamic_cast<typename Adapter::Component*>(component.get());
    ASSERT_NE(generated, nullptr);
    const char* typeName = Adapter::Component::kType.typeName;
    std::unique_ptr<quorix::QEDI> adapter(glr::makeDebugAdapter(typeName, generated, nullptr));
    // Casting a null pointer gives null, so a missing adapter fails here with its type name
    // printed. The assertion that follows then keeps the later lines from dereferencing it.
    EXPECT_NE(dynamic_cast<Adapter*>(adapter.get()), nullptr) << typeName;
    ASSERT_NE(adapter, nullptr);
    const quorix::QEDITargetFeatures_t features = featuresOf(*adapter);
    EXPECT_STREQ(features.featureName, typeName);
    EXPECT_STREQ(features.featureVersion, zrk_test::kReleaseText);
    EXPECT_EQ(loom::qediBaseView(adapter.get())->getInstanceName(), "thread0");
}

TEST(DebugAdapterMaker, MakesTheThreadComponentsTheirOwnAdapterClasses) {
    // Kept alive for the whole test, while the helper fetches the context through the static
    // FakeScheduler::context().
    zrk_test::FakeScheduler scheduler;
    glr::installDebugAdapterMaker();
    expectDeclaredAdapter<gen::Component__ClockTimerThread_QEDI>(&gen::new_ClockTimerThread_ComponentFactory);
    expectDeclaredAdapter<gen::Component__ClockTimerThread64_QEDI>(
        &gen::new_ClockTimerThread64_ComponentFactory);
    expectDeclaredAdapter<gen::Component__SchedulerThread_QEDI>(&gen::new_SchedulerThread_ComponentFactory);
    expectDeclaredAdapter<gen::Component__SchedulerThreadEvent_QEDI>(
        &gen::new_SchedulerThreadEvent_ComponentFactory);
}

// The type name has an adapter class of its own, but the component is not of the matching class.
// The maker then falls back to an adapter with the row's data, unlike RAMDevice, where it gives
// null.
TEST(DebugAdapterMaker, GivesAComponentOfAnotherClassTheRowsAdapter) {
    glr::installDebugAdapterMaker();
    StandInComponent component("top:timer");
    std::unique_ptr<quorix::QEDI> adapter(glr::makeDebugAdapter("ClockTimerThread", &component, nullptr));
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(dynamic_cast<gen::Component__ClockTimerThread_QEDI*>(adapter.get()), nullptr);
    EXPECT_STREQ(featuresOf(*adapter).featureName, "ClockTimerThread");
}

}  // namespace
