// The top over type tables of test doubles: every child type's factory
// records the creation name and property map it receives and makes a plain
// component. Variants make the processor's factory fail as the processor
// libraries of the loader's tests do, or the board's class check refuse the
// component.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "debug/core/component_factory.h"
#include "framework/component/loom_composer_component.h"
#include "platform/top/top.h"
#include "platform/types/component_type_table.h"

namespace top_test {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ZRK_TQB2_Tessel_Z44_UVO;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeTable;
using Top = Component__ZRK_TQB2_Tessel_Z44_UVO;

struct Creation {
    std::string name;
    loom::Params params;
};

// What the doubles received, in creation order.
std::vector<Creation>& creations();
// "make <type>", "create <creation name>" and "release <type>", in order.
std::vector<std::string>& factoryEvents();
// How many doubles live.
int& liveDoubles();

// The six child types, each with the recording factory.
extern const ComponentTypeTable kRecordingTypes;
// The processor from the loader's test library whose factory maker fails.
extern const ComponentTypeTable kProcessorFactoryFailsTypes;
// The processor from the loader's test library whose factory makes no component.
extern const ComponentTypeTable kProcessorMakesNothingTypes;
// The board's class check refuses its component.
extern const ComponentTypeTable kBoardOfAnotherClassTypes;

// The top named "ZRK_TQB2_Tessel_Z44_UVO" over `types` with `params`; the
// records are cleared first.
std::unique_ptr<Top> makeTop(const loom::Params& params = {},
                             const ComponentTypeTable& types = kRecordingTypes);

// The map child `instance` received at creation; fails the test when it was
// not created.
loom::Params receivedBy(const std::string& instance);

}  // namespace top_test
