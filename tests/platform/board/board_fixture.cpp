/*
 * Builds boards whose children are test doubles and keeps what happened to them in process-wide
 * logs. A type table gives the board a RecordingFactory for each type; its instantiate() logs name
 * and parameters, then makes a ResetLoggingDouble, which counts itself and logs its resets.
 * makeBoard() empties the three logs before it constructs, so what a test reads belongs to the
 * latest board, and receivedBy() searches the creation log by instance name.
 */
#include "tests/platform/board/board_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "framework/connect/behaviour_binding.h"
#include "platform/board/board_children.h"
#include "tests/platform/types/type_table_doubles.h"

namespace board_test {
namespace {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeRow;

class ResetLoggingDouble : public LoomComposerComponent {
public:
    ResetLoggingDouble(const std::string& name, const loom::Params& params)
        : LoomComposerComponent(name.c_str(), nullptr, params, nullptr), name_(name) {
        loom::bindBehaviour<&ResetLoggingDouble::reset>(control_.connector.reset, this);
        ++liveDoubles();
    }
    ~ResetLoggingDouble() override { --liveDoubles(); }

private:
    void reset(int level) { resets().push_back(name_ + " " + std::to_string(level)); }
    std::string name_;
};

class RecordingFactory : public platform_test::LoggingFactory {
public:
    RecordingFactory(std::string type, bool makes)
        : LoggingFactory(std::move(type), factoryEvents()), makes_(makes) {}
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine*,
                                     const loom::Params& params) override {
        // The request is logged before the outcome is decided, so a child that comes back as null
        // still has an entry.
        creations().push_back({name, params});
        return makes_ ? new ResetLoggingDouble(name, params) : nullptr;
    }

private:
    bool makes_;
};

constexpr const auto& kChildTypes = ZRK_TQB2_Tessel_Z44_UVO_NMS::board::kFactoryOrder;
constexpr size_t kTypeCount = std::size(kChildTypes);

// The type is a template argument so that each row gets its own plain function without captured
// state, which a constexpr table can hold.
template <size_t Type>
loom::ComponentFactory* recordingFactoryOf() {
    return new RecordingFactory(kChildTypes[Type], true);
}
loom::ComponentFactory* emptyFactory() {
    return new RecordingFactory("empty", false);
}
// The check takes a finished component, so refusing it leaves a live double that has to be
// destroyed again.
bool refuseEveryComponent(const loom::ComponentBase&) {
    return false;
}

template <size_t... I>
constexpr std::array<ComponentTypeRow, kTypeCount> recordingRows(std::index_sequence<I...>) {
    return {ComponentTypeRow{kChildTypes[I], recordingFactoryOf<I>, nullptr}...};
}

using platform_test::withRow;

constexpr auto kRecordingRows = recordingRows(std::make_index_sequence<kTypeCount>());
constexpr auto kUartMakesNothingRows = withRow(kRecordingRows, {"QWELL_UART", emptyFactory, nullptr});
constexpr auto kOrGateOfAnotherClassRows =
    withRow(kRecordingRows, {"OrGate", recordingFactoryOf<24>, refuseEveryComponent});

// Drops what is printed on standard output while it lives.
class DroppedStdout {
public:
    DroppedStdout() { testing::internal::CaptureStdout(); }
    // Ending the capture in the destructor restores standard output also when the board's
    // constructor throws; otherwise later test output would stay hidden.
    ~DroppedStdout() { testing::internal::GetCapturedStdout(); }
    DroppedStdout(const DroppedStdout&) = delete;
    DroppedStdout& operator=(const DroppedStdout&) = delete;
};

}  // namespace

std::vector<Creation>& creations() {
    static std::vector<Creation> log;
    return log;
}

std::vector<std::string>& factoryEvents() {
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string>& resets() {
    static std::vector<std::string> log;
    return log;
}

// makeBoard() does not reset this count, since doubles of an earlier board may still be alive.
int& liveDoubles() {
    static int live = 0;
    return live;
}

const ComponentTypeTable kRecordingTypes(kRecordingRows.data(), kRecordingRows.size());
const ComponentTypeTable kUartMakesNothingTypes(kUartMakesNothingRows.data(), kUartMakesNothingRows.size());
const ComponentTypeTable kOrGateOfAnotherClassTypes(kOrGateOfAnotherClassRows.data(),
                                                    kOrGateOfAnotherClassRows.size());

std::unique_ptr<Component__ZRK_TQB2_UVO> makeBoard(const loom::Params& params,
                                                   const ComponentTypeTable& types,
                                                   loom::SimulationEngine* engine) {
    creations().clear();
    factoryEvents().clear();
    resets().clear();
    // The doubles publish none of the ports the wiring rows name: the
    // lookup report of each row is no part of any case.
    const DroppedStdout dropped;
    // `dropped` is destroyed only after the board has been constructed, so the whole construction
    // is covered.
    return std::make_unique<Component__ZRK_TQB2_UVO>("top:zrk_tqb2", engine, params, types);
}

loom::Params receivedBy(const std::string& instance) {
    for (const Creation& creation : creations()) {
        if (creation.name == "top.zrk_tqb2:" + instance) return creation.params;
    }
    // This failure does not stop the test: the caller goes on with an empty map.
    ADD_FAILURE() << instance << " was not created";
    return {};
}

}  // namespace board_test
