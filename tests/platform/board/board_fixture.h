// The board over type tables of test doubles: every child type's factory
// records the creation name and property map it receives and makes a plain
// component that logs its resets. Variants make a factory return nothing or
// make the class check refuse the component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/component_factory.h"
#include "framework/component/loom_composer_component.h"
#include "framework/sched/simulation_engine.h"
#include "platform/board/board.h"
#include "platform/types/component_type_table.h"
#include "tests/platform/parameter_records.h"

namespace board_test {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ZRK_TQB2_UVO;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeTable;

struct Creation {
    std::string name;
    loom::Params params;
};

// What the doubles received, in creation order.
std::vector<Creation>& creations();
// "make <type>", "release <type>", in order.
std::vector<std::string>& factoryEvents();
// "<creation name> <level>" for each reset a double received.
std::vector<std::string>& resets();
int& liveDoubles();

// Every child type built, each with a recording factory.
extern const ComponentTypeTable kRecordingTypes;
// QWELL_UART's factory makes nothing.
extern const ComponentTypeTable kUartMakesNothingTypes;
// OrGate's class check refuses its component.
extern const ComponentTypeTable kOrGateOfAnotherClassTypes;

// The board named "top:zrk_tqb2" over `types`; the logs are cleared first
// and what construction prints is dropped.
std::unique_ptr<Component__ZRK_TQB2_UVO> makeBoard(const loom::Params& params = {},
                                                   const ComponentTypeTable& types = kRecordingTypes,
                                                   loom::SimulationEngine* engine = nullptr);

// The map child `instance` received at creation; fails the test when it was
// not created.
loom::Params receivedBy(const std::string& instance);

using platform_test::ExpectedRecord;
using platform_test::expectRecord;
using platform_test::kBool;
using platform_test::kInt;
using platform_test::kMax;
using platform_test::kMin;
using platform_test::kString;

}  // namespace board_test
