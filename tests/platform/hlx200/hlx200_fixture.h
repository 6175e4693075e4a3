// The HLX-200 over a type table of test doubles: every child type's factory
// records the creation name and property map it receives and makes a plain
// component. Variants make a factory return nothing, leave a type out or
// make the class check refuse the component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/component_factory.h"
#include "debug/core/factory_handle.h"
#include "framework/component/loom_composer_component.h"
#include "platform/hlx200/hlx200.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/types/component_type_table.h"
#include "tests/platform/parameter_records.h"

namespace hlx200_test {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__HLX200;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeRow;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeTable;

struct Creation {
    std::string name;
    loom::Params params;
};

// What the doubles received, in creation order, and how many live.
std::vector<Creation>& creations();
// "make <type>", "create <creation name>" and "release <type>", in order.
std::vector<std::string>& factoryEvents();
int& liveDoubles();

class DoubleComponent : public LoomComposerComponent {
public:
    DoubleComponent(const std::string& name, const loom::Params& params);
    ~DoubleComponent() override;
};

// Records and makes a DoubleComponent.
loom::ComponentFactory* makeRecordingFactory();
// Records and makes nothing.
loom::ComponentFactory* makeEmptyFactory();
bool refuseEveryComponent(const loom::ComponentBase&);

// The 23 child types, each with the recording factory.
extern const ComponentTypeTable kRecordingTypes;
// QWELL_Timer's factory makes nothing.
extern const ComponentTypeTable kTimerMakesNothingTypes;
// The last type, QFXBusExclusiveSquasher, missing.
extern const ComponentTypeTable kWithoutSquasherTypes;
// OrGate's class check refuses its component.
extern const ComponentTypeTable kOrGateOfAnotherClassTypes;

using platform_test::ExpectedRecord;
using platform_test::expectRecord;
using platform_test::kBool;
using platform_test::kInt;
using platform_test::kMax;
using platform_test::kMin;
using platform_test::kString;

// The HLX-200 named "board:hlx200" over `types` with `params`; the record
// of creations and factory events is cleared first.
std::unique_ptr<Component__HLX200> makeHLX200(const loom::Params& params = {},
                                              const ComponentTypeTable& types = kRecordingTypes);

// The map child `instance` received at creation; fails the test when it was
// not created.
loom::Params receivedBy(const std::string& instance);

using FactoryHandle = loom::FactoryHandle;

}  // namespace hlx200_test
