// Target features and information, the error text and the listings of modes,
// reset levels and applications.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "debug/qedi/qedi_base.h"
#include "tests/debug/qedi/fake_component_side.h"
#include "tests/debug/qedi/fake_system_component.h"

namespace qedi_test {
namespace {

// Reaches the caches and the error text that the base keeps to itself.
class ExposedBase : public loom::QEDIBase {
public:
    ExposedBase() : loom::QEDIBase("top.cpu", nullptr) {}
    using loom::QEDIBase::cachedCycleCount;
    using loom::QEDIBase::cachedProgramCounter;
    using loom::QEDIBase::lastError;
    using loom::QEDIBase::memorySpaces;
    using loom::QEDIBase::pcRegisterIndex;
    using loom::QEDIBase::reportError;
};

// The component's "QEDIModifyTargetFeatures" in one of its moods.
struct FeaturesHook {
    // One mood succeeds, one throws an exception that carries a text, and one throws an int, which
    // has none to report.
    enum Mood { Rename, ThrowStd, ThrowOther } mood;

    quorix::QEDIReturn_t modify(quorix::QEDITargetFeatures_t* features) {
        if (mood == ThrowStd) throw std::runtime_error("no features today");
        if (mood == ThrowOther) throw 42;
        std::strcpy(features->featureName, "CPU");
        // An unusual code, so that a test can tell the hook's own status from one chosen by the
        // base.
        return quorix::QEDI_RET_CODE_7;
    }
};

// Fetching also clears the text, so a second call gives an empty string until the next error. The
// string is built from the reported length because a text that fills the buffer exactly gets no
// terminator.
std::string fetchError(loom::QEDIBase& base) {
    char text[1024] = {};
    uint32_t length = 0;
    EXPECT_EQ(base.QEDIGetErrorMessage(sizeof text, &length, text), quorix::QEDI_RET_OK);
    return std::string(text, length);
}

// An exception from the hook must not leave the base. It becomes a general error, and its text is
// stored as it is, without the "Error in QEDI: " prefix; a thrown int gets a fixed text. The name
// is "QEDI" even where the hook throws, so the record is filled before the hook runs.
TEST(QEDIBaseFeatures, TheComponentHookMayChangeTheCopyOrFail) {
    const struct {
        FeaturesHook::Mood mood;
        quorix::QEDIReturn_t status;
        const char* name;
        const char* error;
    } cases[] = {
        {FeaturesHook::Rename, quorix::QEDI_RET_CODE_7, "CPU", ""},
        {FeaturesHook::ThrowStd, quorix::QEDI_RET_GENERAL_ERROR, "QEDI", "no features today"},
        {FeaturesHook::ThrowOther, quorix::QEDI_RET_GENERAL_ERROR, "QEDI", "Unknown exception occurred."},
    };
    for (const auto& c : cases) {
        loom::QEDIBase base("top.cpu", nullptr);
        FakeComponentSide component(base);
        FeaturesHook hook{c.mood};
        loom::bindBehaviour<&FeaturesHook::modify>(component.userImpl.connector.QEDIModifyTargetFeatures,
                                                   &hook);
        quorix::QEDITargetFeatures_t features;
        EXPECT_EQ(base.QEDIGetTargetFeatures(&features), c.status);
        EXPECT_STREQ(features.featureName, c.name);
        EXPECT_EQ(fetchError(base), c.error);

        quorix::QEDITargetFeatures_t again;
        // The hook runs on this request as well: Rename gives "CPU" again, and the throwing moods
        // leave "QEDI".
        base.QEDIGetTargetFeatures(&again);
        EXPECT_EQ(c.mood == FeaturesHook::Rename ? "CPU" : "QEDI", std::string(again.featureName))
            << "the hook changes the caller's copy, not the base's record";
    }
}

TEST(QEDIBaseFeatures, ARequestRefreshesTheCachesAndCountsMemorySpacesOnce) {
    ExposedBase base;
    // All three values differ from the -1, -2 and -1 that a request resets them to, so the reset
    // can be seen.
    base.pcRegisterIndex = 3;
    base.cachedCycleCount = 5;
    base.cachedProgramCounter = 7;
    base.memorySpaces.resize(2);
    EXPECT_EQ(base.QEDIGetTargetFeatures(nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(base.pcRegisterIndex, 3) << "a null record stops the request before the caches";

    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(base.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_EQ(base.pcRegisterIndex, -1);
    EXPECT_EQ(base.cachedCycleCount, -2);
    EXPECT_EQ(base.cachedProgramCounter, -1);
    EXPECT_EQ(features.memorySpaceCount, 2u);

    // The count is taken once, so it stays at 2 although there are now three memory spaces. A
    // component has to have its memory spaces in place before the first request for the features.
    base.memorySpaces.resize(3);
    base.QEDIGetTargetFeatures(&features);
    EXPECT_EQ(features.memorySpaceCount, 2u);
}

TEST(QEDIBaseTargetInfo, ComesFromTheSystemComponentForThisInterface) {
    quorix::QEDITargetInfo_t info;
    // Without a system component there is nobody to ask, and the base has no answer of its own.
    loom::QEDIBase alone("top.cpu", nullptr);
    EXPECT_EQ(alone.QEDIGetTargetInfo(&info), quorix::QEDI_RET_NOT_SUPPORTED);

    FakeSystemComponent system;
    system.implement({"getTargetInfo"});
    std::strcpy(system.targetInfo.targetName, "CPU");
    // A code that the base has no reason to choose; getting it back shows that the system
    // component's status is passed on unchanged.
    system.status = quorix::QEDI_RET_CODE_10;
    loom::QEDIBase base("top.cpu", &system);
    // The pointer is checked before the system component is involved, which the empty call list
    // confirms.
    EXPECT_EQ(base.QEDIGetTargetInfo(nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_TRUE(system.calls.empty());
    EXPECT_EQ(base.QEDIGetTargetInfo(&info), quorix::QEDI_RET_CODE_10);
    EXPECT_STREQ(info.targetName, "CPU");
    // The base names itself in the question, so one system component can answer for several debug
    // interfaces.
    EXPECT_EQ(system.targetInfoAskedFor, static_cast<quorix::QEDI*>(&base));
}

// The length counts the copied bytes of text, the smaller of the buffer size and 10, and any room
// left is filled with zeros: a size of 13 gives ten characters and three zeros. With a size of 10
// or less there is no terminator, so a caller has to go by the length.
TEST(QEDIBaseErrorText, IsCopiedBoundedByTheBufferAndClearedByFetching) {
    const std::string error = "0123456789";
    const struct {
        uint32_t bufferSize;
        uint32_t length;
        std::string bytes;  // the first bufferSize bytes of the buffer
    } cases[] = {
        {0, 0, ""},
        {4, 4, "0123"},
        {10, 10, "0123456789"},
        {11, 10, std::string("0123456789\0", 11)},
        {13, 10, std::string("0123456789\0\0\0", 13)},
    };
    for (const auto& c : cases) {
        ExposedBase base;
        base.lastError = error;
        uint32_t length = 99;
        // Larger than the biggest size in the table, 13, so the byte just past the announced size
        // can be inspected in each case.
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(base.QEDIGetErrorMessage(c.bufferSize, &length, buffer), quorix::QEDI_RET_OK);
        EXPECT_EQ(length, c.length) << c.bufferSize;
        EXPECT_EQ(std::string(buffer, c.bufferSize), c.bytes) << c.bufferSize;
        EXPECT_EQ(buffer[c.bufferSize], '#') << "nothing is written beyond the buffer";
        // The text is gone even when the first fetch cut it short or asked for 0 bytes, so the
        // rest of a long text cannot be collected with a second call.
        EXPECT_EQ(base.QEDIGetErrorMessage(sizeof buffer, &length, buffer), quorix::QEDI_RET_OK);
        EXPECT_EQ(length, 0u);
    }
}

TEST(QEDIBaseErrorText, NullArgumentsAndTheReportedPrefixAndLimit) {
    ExposedBase base;
    char buffer[4];
    uint32_t length = 0;
    EXPECT_EQ(base.QEDIGetErrorMessage(4, nullptr, buffer), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(base.QEDIGetErrorMessage(4, &length, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);

    // The limit covers the prefix too: 15 characters of "Error in QEDI: " leave room for 1008 of
    // the 2000 x. It is set when the error is reported, since the 1024 bytes that fetchError
    // offers would hold one character more.
    base.reportError("%s", std::string(2000, 'x').c_str());
    const std::string text = fetchError(base);
    EXPECT_EQ(text.size(), 1023u);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for the prefix.
    EXPECT_EQ(text.rfind("Error in QEDI: xxx", 0), 0u);
}

// One request and the records it should give, each as its number and name.
struct NameListing {
    uint32_t start;
    uint32_t count;
    std::vector<std::pair<uint32_t, std::string>> records;
};

// Taking the method as a member pointer lets modes and reset levels share this helper, as both
// have the same signature.
std::vector<std::pair<uint32_t, std::string>> listNames(
    quorix::QEDIReturn_t (loom::QEDIBase::*list)(uint32_t, uint32_t, uint32_t*, quorix::QEDINameRecord_t*),
    loom::QEDIBase& base, uint32_t start, uint32_t count) {
    // Room for eight records, and the count below is capped at 8 to match, so the base is never
    // told of more room than there is.
    std::vector<quorix::QEDINameRecord_t> records(8);
    uint32_t written = 99;
    EXPECT_EQ((base.*list)(start, std::min<uint32_t>(count, 8), &written, records.data()),
              quorix::QEDI_RET_OK);
    std::vector<std::pair<uint32_t, std::string>> result;
    for (uint32_t i = 0; i < written; ++i) result.emplace_back(records[i].number, records[i].name);
    return result;
}

// A start at or past the end is not an error: the call succeeds with no records. A count beyond
// the end is cut, so starting at 4 with room for 8 gives the last two modes.
TEST(QEDIBaseListings, ModesAndResetLevelsFromAStartIndex) {
    loom::QEDIBase base("top.cpu", nullptr);
    // The last row guards against wrapping: 0xFFFFFFFF plus 8 is 7 in 32 bits, which would pass
    // for a valid end.
    const NameListing modes[] = {
        {0, 8, {{0, "Stop"}, {1, "Run"}, {2, "Bpt"}, {3, "Error"}, {4, "HighLevelStep"}, {5, "ResetDone"}}},
        {4, 8, {{4, "HighLevelStep"}, {5, "ResetDone"}}},
        {1, 2, {{1, "Run"}, {2, "Bpt"}}},
        {2, 0, {}},
        {6, 8, {}},
        {0xFFFFFFFFu, 8, {}},
    };
    for (const auto& c : modes)
        EXPECT_EQ(listNames(&loom::QEDIBase::QEDIGetExecModes, base, c.start, c.count), c.records) << c.start;
    const NameListing levels[] = {{0, 8, {{0, "Hard reset"}}}, {1, 8, {}}};
    for (const auto& c : levels)
        EXPECT_EQ(listNames(&loom::QEDIBase::QEDIGetResetLevels, base, c.start, c.count), c.records)
            << c.start;

    quorix::QEDINameRecord_t record;
    uint32_t written = 0;
    EXPECT_EQ(base.QEDIGetExecModes(0, 1, nullptr, &record), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(base.QEDIGetResetLevels(0, 1, &written, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

// The component's applications with their command lines.
struct Applications {
    // Lets a test show that a refused request never got as far as the component.
    int calls = 0;
    // Positions follow the names, not the order given here: boot.elf comes first in the list but
    // is at position 1, after app.elf.
    void fill(loom::TextMap& applications) {
        ++calls;
        applications = {{"boot.elf", "-v"}, {"app.elf", "--fast"}, {"zeta.elf", ""}};
    }
};

TEST(QEDIBaseApplications, EveryPositionInTheRangeIsCopiedSoTheLastOneStays) {
    // In name order: app.elf, boot.elf, zeta.elf.
    const struct {
        uint32_t start;
        uint32_t end;
        uint32_t count;
        const char* name;
        const char* commandLine;
    } cases[] = {
        {0, 2, 2, "boot.elf", "-v"}, {1, 100, 2, "zeta.elf", ""}, {0, 1, 1, "app.elf", "--fast"},
        {2, 3, 1, "zeta.elf", ""},   {3, 100, 0, "", ""},         {2, 1, 0, "", ""},
    };
    for (const auto& c : cases) {
        FakeSystemComponent system;
        // The request is refused while the simulation runs, so the mode is made available here.
        system.implement({"getExecMode"});
        loom::QEDIBase base("top.cpu", &system);
        FakeComponentSide component(base);
        Applications applications;
        loom::bindBehaviour<&Applications::fill>(component.qedi.connector.GetApplicationsAndCommandLineParams,
                                                 &applications);
        // Zeroed, so the empty strings expected for a count of 0 mean that nothing was copied.
        char name[32] = {};
        char commandLine[32] = {};
        uint32_t count = 99;
        EXPECT_EQ(base.QEDIGetApplicationsAndCommandLineParams(c.start, c.end, &count, name, sizeof name,
                                                               commandLine, sizeof commandLine),
                  quorix::QEDI_RET_OK);
        EXPECT_EQ(count, c.count) << c.start << ".." << c.end;
        EXPECT_STREQ(name, c.name) << c.start << ".." << c.end;
        EXPECT_STREQ(commandLine, c.commandLine) << c.start << ".." << c.end;
    }
}

TEST(QEDIBaseApplications, RefusalsTheRunningSimulationAndShortBuffers) {
    FakeSystemComponent system;
    system.implement({"getExecMode"});
    loom::QEDIBase base("top.cpu", &system);
    // Five characters and a terminator, so "boot.elf" is cut to "boot."; the three bytes below
    // hold "-v" with its terminator exactly.
    char name[6] = {};
    char commandLine[3] = {};
    uint32_t count = 99;
    // A buffer size of 0 is refused like a null buffer, and neither refusal touches the count,
    // which keeps its 99.
    EXPECT_EQ(base.QEDIGetApplicationsAndCommandLineParams(0, 1, &count, name, sizeof name, commandLine, 0),
              quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(base.QEDIGetApplicationsAndCommandLineParams(0, 1, &count, nullptr, 6, commandLine, 3),
              quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(base.QEDIGetApplicationsAndCommandLineParams(0, 1, &count, name, 6, commandLine, 3),
              quorix::QEDI_RET_OK)
        << "nothing to ask the component";
    EXPECT_EQ(count, 0u);

    FakeComponentSide component(base);
    Applications applications;
    loom::bindBehaviour<&Applications::fill>(component.qedi.connector.GetApplicationsAndCommandLineParams,
                                             &applications);
    // Drops what the earlier requests recorded, so the list below speaks for the next request
    // alone.
    system.calls.clear();
    count = 99;
    EXPECT_EQ(base.QEDIGetApplicationsAndCommandLineParams(0, 0, &count, name, 6, commandLine, 3),
              quorix::QEDI_RET_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(system.calls.empty()) << "an end of 0 answers at once";

    // A running simulation turns the request away before the component is asked, so the
    // applications are not collected at all.
    system.execMode = 1;
    EXPECT_EQ(base.QEDIGetApplicationsAndCommandLineParams(0, 1, &count, name, 6, commandLine, 3),
              quorix::QEDI_RET_TARGET_BUSY);
    EXPECT_EQ(applications.calls, 0);

    system.execMode = 0;
    EXPECT_EQ(base.QEDIGetApplicationsAndCommandLineParams(1, 2, &count, name, 6, commandLine, 3),
              quorix::QEDI_RET_OK);
    EXPECT_STREQ(name, "boot.");
    EXPECT_STREQ(commandLine, "-v");
}

}  // namespace
}  // namespace qedi_test
