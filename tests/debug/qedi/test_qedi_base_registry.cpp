// What a debug-interface base is after construction, and the interfaces it
// answers by name.
#include <gtest/gtest.h>

#include <cstring>

#include "debug/qedi/qedi_base.h"

namespace {

// With neither a system component nor a component side, the record shows what the base sets up by
// itself. The counts of 6 modes and 1 reset level have to agree with what QEDIGetExecModes and
// QEDIGetResetLevels list.
TEST(QEDIBaseRegistry, ConstructionSetsTheFeaturesAndCounts) {
    loom::QEDIBase base("top.uart", nullptr);
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(base.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "QEDI");
    EXPECT_STREQ(features.featureVersion, "1.0");
    EXPECT_EQ(features.pcRegisterId, 0xFFFFFFFFu);
    EXPECT_EQ(features.extendedTargetFeatureRegisterId, 0xFFFFFFFFu);
    EXPECT_EQ(features.resetLevelCount, 1u);
    EXPECT_EQ(features.execModeCount, 6u);
    EXPECT_EQ(features.memorySpaceCount, 0u);
    EXPECT_EQ(base.getInstanceName(), "top.uart");
}

TEST(QEDIBaseRegistry, RegistersItsInterfacesUnderTheirNamesAndRevisions) {
    loom::QEDIBase base("top.uart", nullptr);
    // Going through quorix::QEDI selects which CAInterface part of the object is meant, and the
    // pointer comparisons below depend on that address.
    quorix::CAInterface* const self = static_cast<quorix::QEDI*>(&base);
    quorix::CAInterface* const trace = &base.componentTrace();
    // These two are taken from a lookup, as the expected values cannot be had from self. They must
    // be found and differ from self, so the base does not simply answer with itself for every
    // name.
    quorix::CAInterface* const registry = base.findInterface("quorix.CAInterfaceRegistry", 0, nullptr);
    quorix::CAInterface* const restricted = base.findInterface("quorix.SQEDI2", 0, nullptr);
    ASSERT_NE(registry, nullptr);
    ASSERT_NE(restricted, nullptr);
    EXPECT_NE(registry, self);
    EXPECT_NE(restricted, self);

    const struct {
        const char* name;
        quorix::CAInterface* expected;
        uint32_t revision;
    } cases[] = {
        {"quorix.CAInterface", self, 0},        {"quorix.QEDI2", self, 0},
        {"ComponentTraceInterface1", trace, 2}, {"loom.ComponentTrace", trace, 0},
        {"quorix.SQEDI2", restricted, 0},
    };
    for (const auto& c : cases) {
        // No interface here has revision 99, so a 0 afterwards was really written by the lookup.
        // The trace object answers to two names with different revisions, 2 and 0.
        uint32_t revision = 99;
        EXPECT_EQ(base.findInterface(c.name, 0, &revision), c.expected) << c.name;
        EXPECT_EQ(revision, c.revision) << c.name;
    }
}

// A minimum equal to the available revision is accepted, one above it gives null:
// ComponentTraceInterface1 is at 2, so 2 finds it and 3 does not. The two trace names print a
// message when the revision is too low, while quorix.QEDI2 and unknown names are refused silently.
// SystemTraceInterface1 is not provided and counts as revision 0, so asking for 0 prints nothing
// and asking for 4 reports 0 as available.
TEST(QEDIBaseRegistry, LookupAnswersAndTheTracePluginMessages) {
    loom::QEDIBase base("top.uart", nullptr);
    quorix::CAInterface* const self = static_cast<quorix::QEDI*>(&base);
    const std::string tooNew =
        "Error: Newer revision '%u' of interface '%s' requested than available (%u).\n"
        "You need a newer release of the model to work with this trace plugin.\n";
    auto message = [&](uint32_t requested, const char* name, uint32_t available) {
        char text[512];
        std::snprintf(text, sizeof text, tooNew.c_str(), requested, name, available);
        return std::string(text);
    };
    const struct {
        const char* name;
        uint32_t minRevision;
        quorix::CAInterface* expected;
        std::string printed;
    } cases[] = {
        {"quorix.QEDI2", 0, self, ""},
        {"quorix.QEDI2", 1, nullptr, ""},
        {"ComponentTraceInterface1", 2, &base.componentTrace(), ""},
        {"ComponentTraceInterface1", 3, nullptr, message(3, "ComponentTraceInterface1", 2)},
        {"SystemTraceInterface1", 0, nullptr, ""},
        {"SystemTraceInterface1", 4, nullptr, message(4, "SystemTraceInterface1", 0)},
        {"", 0, nullptr, ""},
        {nullptr, 7, nullptr, ""},
        {"quorix.Unknown", 7, nullptr, ""},
    };
    for (const auto& c : cases) {
        // Captured anew for each case, so the text can be tied to a single lookup. The null
        // revision pointer shows that this output is optional.
        testing::internal::CaptureStderr();
        EXPECT_EQ(base.findInterface(c.name, c.minRevision, nullptr), c.expected)
            << (c.name ? c.name : "null") << " " << c.minRevision;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
    }
}

TEST(QEDIBaseRegistry, ATooLowRevisionIsReportedOnceTheRegistryPrintsErrors) {
    loom::QEDIBase base("top.uart", nullptr);
    // The downcast holds because a lookup by this name returns the registry part of the object.
    auto* registry = static_cast<quorix::CAInterfaceRegistryIF*>(
        base.findInterface("quorix.CAInterfaceRegistry", 0, nullptr));
    // Set through the registry, yet it governs lookups made on the base. The same request for
    // revision 1 of quorix.QEDI2 prints nothing without this call.
    registry->enableErrorMessages("hint\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(base.findInterface("quorix.QEDI2", 1, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Newer revision '1' of interface 'quorix.QEDI2' requested than available (0).\n"
              "       hint\n");
}

}  // namespace
