/*
 * Supplies the type tables, the logs and the construction call that the HLX-200 tests share.
 * makeHLX200 empties both logs and builds the component over a table; the table's factories then
 * append to the logs, while DoubleComponent keeps the live count. The tables are compile-time rows
 * derived from kFactoryOrder, with one row changed or cut off to provoke a failure. The logs are
 * process-wide, so a test must read them before it builds the next HLX-200.
 */
#include "tests/platform/hlx200/hlx200_fixture.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/platform/types/type_table_doubles.h"

namespace hlx200_test {
namespace {

class TestFactory : public platform_test::LoggingFactory {
public:
    TestFactory(std::string type, bool makes)
        : LoggingFactory(std::move(type), factoryEvents()), makes_(makes) {}
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine*,
                                     const loom::Params& params) override {
        // Recorded before makes_ is looked at, so a factory that makes nothing still leaves a
        // creation and an event.
        creations().push_back({name, params});
        factoryEvents().push_back("create " + name);
        return makes_ ? new DoubleComponent(name, params) : nullptr;
    }

private:
    bool makes_;
};

// Every child type once, in the order the HLX-200 makes their factories.
constexpr const auto& kChildTypes = ZRK_TQB2_Tessel_Z44_UVO_NMS::hlx200::kFactoryOrder;
constexpr size_t kTypeCount = std::size(kChildTypes);

// The type is a template argument because a table row holds a function that takes no arguments, so
// each type needs a function of its own.
template <size_t Type>
loom::ComponentFactory* makeRecordingFactoryOf() {
    return new TestFactory(kChildTypes[Type], true);
}

template <size_t... I>
constexpr std::array<ComponentTypeRow, kTypeCount> recordingRows(std::index_sequence<I...>) {
    return {ComponentTypeRow{kChildTypes[I], makeRecordingFactoryOf<I>, nullptr}...};
}

using platform_test::withRow;

constexpr auto kRecordingRows = recordingRows(std::make_index_sequence<kTypeCount>());
constexpr auto kTimerMakesNothingRows = withRow(kRecordingRows, {"QWELL_Timer", makeEmptyFactory, nullptr});
constexpr auto kOrGateOfAnotherClassRows =
    withRow(kRecordingRows, {"OrGate", makeRecordingFactory, refuseEveryComponent});

}  // namespace

std::vector<Creation>& creations() {
    static std::vector<Creation> log;
    return log;
}

// makeHLX200 does not reset this count; it returns to 0 only when the doubles are destroyed.
int& liveDoubles() {
    static int live = 0;
    return live;
}

DoubleComponent::DoubleComponent(const std::string& name, const loom::Params& params)
    : LoomComposerComponent(name.c_str(), nullptr, params, nullptr) {
    ++liveDoubles();
}

DoubleComponent::~DoubleComponent() {
    --liveDoubles();
}

std::vector<std::string>& factoryEvents() {
    static std::vector<std::string> log;
    return log;
}

loom::ComponentFactory* makeRecordingFactory() {
    return new TestFactory("any", true);
}

loom::ComponentFactory* makeEmptyFactory() {
    return new TestFactory("empty", false);
}

bool refuseEveryComponent(const loom::ComponentBase&) {
    return false;
}

const ComponentTypeTable kRecordingTypes(kRecordingRows.data(), kRecordingRows.size());
const ComponentTypeTable kTimerMakesNothingTypes(kTimerMakesNothingRows.data(),
                                                 kTimerMakesNothingRows.size());
// Drops the last row, which works only while QFXBusExclusiveSquasher ends kFactoryOrder.
const ComponentTypeTable kWithoutSquasherTypes(kRecordingRows.data(), kTypeCount - 1);
const ComponentTypeTable kOrGateOfAnotherClassTypes(kOrGateOfAnotherClassRows.data(),
                                                    kOrGateOfAnotherClassRows.size());

std::unique_ptr<Component__HLX200> makeHLX200(const loom::Params& params, const ComponentTypeTable& types) {
    creations().clear();
    factoryEvents().clear();
    return std::make_unique<Component__HLX200>("board:hlx200", nullptr, params, types);
}

loom::Params receivedBy(const std::string& instance) {
    for (const Creation& creation : creations()) {
        if (creation.name == "board.hlx200:" + instance) return creation.params;
    }
    // A non-fatal failure: the caller goes on with an empty map.
    ADD_FAILURE() << instance << " was not created";
    return {};
}

}  // namespace hlx200_test
