// The board's port-only class: a row of the shared wrapper with the board's
// 33 port names, the wrapper's input ports driving the board's and the
// board's output ports driving the wrapper's. Nothing in the platform
// creates it.
#pragma once

#include <string>

#include "framework/composite/port_only_wrapper.h"
#include "platform/board/board.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

extern const loom::PortOnlyRow kBoardPorts;

namespace MT {

class Component__ZRK_TQB2_UVO
    : public loom::PortOnlyWrapperOf<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ZRK_TQB2_UVO> {
public:
    Component__ZRK_TQB2_UVO(loom::ComponentFactory* factory, const loom::WrapperOptions& entry,
                            const std::string& name, const std::string& instanceName,
                            loom::SimulationEngine* engine, const loom::Params& params)
        : PortOnlyWrapperOf(kBoardPorts, factory, entry, name, instanceName, engine, params) {}
};

}  // namespace MT
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
