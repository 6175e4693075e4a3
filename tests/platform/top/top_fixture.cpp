/*
 * Builds the top over tables of recording doubles and keeps a log of what its children were given.
 * The factories and doubles write to three function-local statics, shared by all tests in the
 * program: the creations, the factory events and the count of living doubles. makeTop clears the
 * first two, then constructs the top, whose constructor fills them; receivedBy searches the
 * creations afterwards. The base table has one recording row for each child type, and the variants
 * replace a single row to make one stage of the build fail.
 */
#include "tests/platform/top/top_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "platform/processor_factory.h"
#include "platform/top/top_children.h"
#include "runtime/library_loader.h"
#include "tests/platform/types/type_table_doubles.h"

namespace top_test {
namespace {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeRow;

// A component without behaviour that counts itself in and out, so a test can tell whether children
// were destroyed, for instance after a constructor of the top that threw.
class DoubleComponent : public LoomComposerComponent {
public:
    DoubleComponent(const std::string& name, const loom::Params& params)
        : LoomComposerComponent(name.c_str(), nullptr, params, nullptr) {
        ++liveDoubles();
    }
    ~DoubleComponent() override { --liveDoubles(); }
};

class RecordingFactory : public platform_test::LoggingFactory {
public:
    // The base class holds the log by reference and writes "make" during construction, so the
    // event order includes factories that never create anything.
    explicit RecordingFactory(std::string type) : LoggingFactory(std::move(type), factoryEvents()) {}
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine*,
                                     const loom::Params& params) override {
        // Recorded before the component is made, so the log shows the request even when the
        // construction throws.
        creations().push_back({name, params});
        factoryEvents().push_back("create " + name);
        return new DoubleComponent(name, params);
    }
};

constexpr const auto& kChildTypes = ZRK_TQB2_Tessel_Z44_UVO_NMS::top::kFactoryOrder;
constexpr size_t kTypeCount = std::size(kChildTypes);

// A row holds a plain function pointer without arguments, so the type can't be passed at run time;
// each index gets a function of its own instead.
template <size_t Type>
loom::ComponentFactory* makeRecordingFactoryOf() {
    return new RecordingFactory(kChildTypes[Type]);
}

// Expands to one row for each index, in the order of kChildTypes. The null third member means that
// the row has no class check.
template <size_t... I>
constexpr std::array<ComponentTypeRow, kTypeCount> recordingRows(std::index_sequence<I...>) {
    return {ComponentTypeRow{kChildTypes[I], makeRecordingFactoryOf<I>, nullptr}...};
}

// A processor factory from the loader's test library `name`.
template <const char* Name>
loom::ComponentFactory* makeFixtureProcessorFactory() {
    const std::string path = std::string(ZRK_TEST_CORE_FIXTURE_DIR) + "/" + Name + ".so";
    return loadProcessorFactoryFrom(openLibraryPath(path, false), "VELK_Tessel-Z44");
}
// Named arrays, because a string literal can't be a template argument.
constexpr char kFailStatusLibrary[] = "fake_jxt_fail_status";
constexpr char kGoodLibrary[] = "fake_jxt_good";

loom::ComponentFactory* makeBoardFactory() {
    return new RecordingFactory("ZRK_TQB2_UVO");
}
// The board is created normally and then rejected, which separates this case from a factory that
// fails.
bool refuseEveryComponent(const loom::ComponentBase&) {
    return false;
}

using platform_test::withRow;

constexpr auto kRecordingRows = recordingRows(std::make_index_sequence<kTypeCount>());
// withRow matches by type name, so just the "Processor" row changes and the other types keep their
// recording factories.
constexpr auto kProcessorFactoryFailsRows =
    withRow(kRecordingRows, {"Processor", makeFixtureProcessorFactory<kFailStatusLibrary>, nullptr});
constexpr auto kProcessorMakesNothingRows =
    withRow(kRecordingRows, {"Processor", makeFixtureProcessorFactory<kGoodLibrary>, nullptr});
constexpr auto kBoardOfAnotherClassRows =
    withRow(kRecordingRows, {"ZRK_TQB2_UVO", makeBoardFactory, refuseEveryComponent});

}  // namespace

std::vector<Creation>& creations() {
    static std::vector<Creation> log;
    return log;
}

std::vector<std::string>& factoryEvents() {
    static std::vector<std::string> log;
    return log;
}

// makeTop doesn't reset this count, so doubles of a top that is still alive stay included.
int& liveDoubles() {
    static int live = 0;
    return live;
}

const ComponentTypeTable kRecordingTypes(kRecordingRows.data(), kRecordingRows.size());
const ComponentTypeTable kProcessorFactoryFailsTypes(kProcessorFactoryFailsRows.data(),
                                                     kProcessorFactoryFailsRows.size());
const ComponentTypeTable kProcessorMakesNothingTypes(kProcessorMakesNothingRows.data(),
                                                     kProcessorMakesNothingRows.size());
const ComponentTypeTable kBoardOfAnotherClassTypes(kBoardOfAnotherClassRows.data(),
                                                   kBoardOfAnotherClassRows.size());

std::unique_ptr<Top> makeTop(const loom::Params& params, const ComponentTypeTable& types) {
    // Clearing comes first because the constructor below fills the logs. They are left in place
    // when it throws, so a test can still look at the events up to the failure.
    creations().clear();
    factoryEvents().clear();
    // The doubles publish no ports: the wiring's lookup reports are expected.
    testing::internal::CaptureStdout();
    // The capture has to end on both paths: GoogleTest allows one capture of standard output at a
    // time, so one left open would break the next call. Rethrowing hands the test the original
    // exception.
    try {
        auto top = std::make_unique<Top>("ZRK_TQB2_Tessel_Z44_UVO", nullptr, params, types);
        testing::internal::GetCapturedStdout();
        return top;
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
}

loom::Params receivedBy(const std::string& instance) {
    for (const Creation& creation : creations()) {
        // The colon makes the match cover the whole last part of the name: "idau" finds a name
        // ending in ":idau" but not one ending in ":xidau". The first match in creation order is
        // returned.
        const std::string suffix = ":" + instance;
        if (creation.name.size() > suffix.size() &&
            creation.name.compare(creation.name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return creation.params;
    }
    ADD_FAILURE() << instance << " was not created";
    return {};
}

}  // namespace top_test
