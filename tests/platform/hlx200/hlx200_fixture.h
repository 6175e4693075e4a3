// The HLX-200 over a type table of test doubles: every child type's factory
// records the creation name and property map it receives and makes a plain
// component. Variants mark types pending, make a factory return nothing or
// make the class check refuse the component.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/component_factory.h"
#include "debug/core/factory_handle.h"
#include "debug/core/qedi_parameter_records.h"
#include "framework/component/loom_composer_component.h"
#include "platform/hlx200/hlx200.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/types/component_type_table.h"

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

// The 23 child types, each with the recording factory and none pending.
extern const ComponentTypeTable kRecordingTypes;
// The same with QFXBusRouter and PPUv0 pending, PPUv0 without a factory.
extern const ComponentTypeTable kPartlyPendingTypes;
// QWELL_Timer's factory makes nothing.
extern const ComponentTypeTable kTimerMakesNothingTypes;
// The last type, QFXBusExclusiveSquasher, missing.
extern const ComponentTypeTable kWithoutSquasherTypes;
// OrGate's class check refuses its component.
extern const ComponentTypeTable kOrGateOfAnotherClassTypes;

// A parameter record as a Part gives it; `expectRecord` compares every
// field (the run-time flag is always 0).
struct ExpectedRecord {
    const char* name;
    uint32_t id;
    uint32_t type;
    int64_t minimum;
    int64_t maximum;
    int64_t defaultValue;
    const char* defaultText;
    const char* description;
};
void expectRecord(const quorix::QEDIParameterInfo_t& record, const ExpectedRecord& expected);

inline constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
inline constexpr uint32_t kString = quorix::QEDI_PARAM_STRING;
inline constexpr uint32_t kBool = quorix::QEDI_PARAM_BOOL;
inline constexpr uint32_t kInt = quorix::QEDI_PARAM_INT;

// The HLX-200 named "board:hlx200" over `types` with `params`; the record
// of creations and factory events is cleared first.
std::unique_ptr<Component__HLX200> makeHLX200(const loom::Params& params = {},
                                              const ComponentTypeTable& types = kRecordingTypes);

// The map child `instance` received at creation; fails the test when it was
// not created.
loom::Params receivedBy(const std::string& instance);

using FactoryHandle = loom::FactoryHandle;

}  // namespace hlx200_test
