// The processor-core loader against small libraries built beside this test,
// each misbehaving in one way.
#include "platform/processor_factory.h"

#include "debug/core/qedi_target_records.h"
#include "runtime/library_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed open is
// reported with the loader's error text, and the null handle still goes to the caller.
LibraryHandle openFixture(const char* name) {
    const std::string path = std::string(ZRK_TEST_FIXTURE_DIR) + "/" + name + ".so";
    LibraryHandle handle = openLibraryPath(path, false);
    EXPECT_NE(handle, nullptr) << lastLibraryError();
    return handle;
}

// Gives the text of the runtime_error, or an empty string when the load succeeds, in which case
// the factory is released here. Other exception types pass through to the test.
std::string loadError(const char* fixture) {
    try {
        loom::ShimFactory* factory = loadProcessorFactoryFrom(openFixture(fixture), "VELK_Tessel-Z44");
        factory->release();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

class CoreLoaderTest : public ::testing::Test {
protected:
    // The environment is shared by the whole process, so a value left by an earlier test or by the
    // shell would let the old library load and break its failure case.
    void SetUp() override { unsetenv("GLINTRUN_DISABLE_VERSIONCHECK"); }
};

TEST_F(CoreLoaderTest, GoodLibraryGivesAFactoryNamedByItsEntries) {
    loom::ShimFactory* factory = loadProcessorFactoryFrom(openFixture("fake_jxt_good"), "VELK_Tessel-Z44");
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    EXPECT_EQ(factory->getEntry(0)->instancePath, "fake_instance");
    EXPECT_STREQ(factory->getEntry(0)->targetInfo->targetName, "FakeCore");
    factory->release();
}

// `text` is compared whole, including the newline at its end.
struct FailureCase {
    const char* fixture;
    const char* text;
};

class CoreLoaderFailureTest : public CoreLoaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CoreLoaderFailureTest, ThrowsTheExactText) {
    EXPECT_EQ(loadError(GetParam().fixture), GetParam().text);
}

// The first case differs only in the last part of the version, 37 against 38, which is already
// enough for a refusal.
INSTANTIATE_TEST_SUITE_P(
    Failures, CoreLoaderFailureTest,
    ::testing::Values(
        FailureCase{"fake_jxt_old",
                    "Version mismatch between model and core. Expected: 11.22.38 found: 11.22.37\n"},
        FailureCase{"fake_jxt_no_version", "Couldn't find JXTModel version function in DLL.\n"},
        FailureCase{"fake_jxt_no_factory", "Couldn't find JXTModel core factory function in DLL.\n"},
        FailureCase{"fake_jxt_fail_status", "model refused\n"},
        FailureCase{"fake_jxt_null_factory", "Couldn't instantiate factory from DLL.\n"}));

TEST_F(CoreLoaderTest, NoLibraryHandleIsRefused) {
    EXPECT_THROW(
        {
            try {
                // The inner handler checks the text and throws again, so that EXPECT_THROW still
                // sees the exception and checks its type.
                loadProcessorFactoryFrom(nullptr, "VELK_Tessel-Z44");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Failed to load JXTModel core DLL.\n");
                throw;
            }
        },
        std::runtime_error);
}

struct VersionCheckCase {
    const char* value;
    bool accepted;
};

class VersionCheckVariableTest : public CoreLoaderTest,
                                 public ::testing::WithParamInterface<VersionCheckCase> {};

TEST_P(VersionCheckVariableTest, DecidesWhetherAnOldLibraryIsAccepted) {
    // SetUp has just cleared the variable, so it must be set here in the test body, before the
    // load that reads it.
    setenv("GLINTRUN_DISABLE_VERSIONCHECK", GetParam().value, 1);
    EXPECT_EQ(loadError("fake_jxt_old").empty(), GetParam().accepted);
}

// "maybe" is no boolean word and leaves the check on, just as "0" does.
INSTANTIATE_TEST_SUITE_P(Values, VersionCheckVariableTest,
                         ::testing::Values(VersionCheckCase{"1", true}, VersionCheckCase{"true", true},
                                           VersionCheckCase{"on", true}, VersionCheckCase{"0", false},
                                           VersionCheckCase{"maybe", false}));

// A library without entries still loads: the caller gets a real factory with a count of 0 and has
// to release it.
TEST_F(CoreLoaderTest, FactoryWithoutEntriesHasNoMetadata) {
    loom::ShimFactory* factory =
        loadProcessorFactoryFrom(openFixture("fake_jxt_no_entries"), "VELK_Tessel-Z44");
    EXPECT_EQ(factory->getNumberOfEntries(), 0u);
    factory->release();
}

TEST_F(CoreLoaderTest, TwoFactoriesOverOneLibraryAreIndependent) {
    LibraryHandle library = openFixture("fake_jxt_good");
    loom::ShimFactory* first = loadProcessorFactoryFrom(library, "VELK_Tessel-Z44");
    loom::ShimFactory* second = loadProcessorFactoryFrom(library, "VELK_Tessel-Z44");
    EXPECT_NE(first, second);
    first->release();
    // Asked after the first factory is released, to show that the release left the second one and
    // the library usable.
    EXPECT_EQ(second->getNumberOfEntries(), 1u);
    second->release();
}

// The instance name selects how the fixture fails. The same factory serves both calls, so a failed
// instantiate must leave it usable.
TEST_F(CoreLoaderTest, InstantiateFailuresCarryTheirText) {
    loom::ShimFactory* factory = loadProcessorFactoryFrom(openFixture("fake_jxt_good"), "VELK_Tessel-Z44");
    try {
        factory->instantiate("refuse", nullptr, {});
        // Without this line a call that throws nothing would pass unnoticed, as the checks sit in
        // the handler.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "instance refused\n");
    }
    try {
        factory->instantiate("nothing", nullptr, {});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Couldn't instantiate JXTModel core from DLL.\n");
    }
    factory->release();
}

}  // namespace
