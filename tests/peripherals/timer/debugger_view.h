// A debugger's view of the component under test: "configure" through its
// "$control" with the generated debug adapters installed, its debug interface
// taken from the map of "populateQEDIMap", and its registers read and
// written by name.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/qedi.h"
#include "framework/component/component_base.h"
#include "framework/protocol/loom_control_protocol.h"

namespace timer_test {

class DebuggerView {
public:
    // Configures `component` before the tree starts.
    explicit DebuggerView(loom::ComponentBase& component);
    ~DebuggerView();

    uint64_t read(const std::string& name);
    void write(const std::string& name, uint64_t value);

private:
    // The id of the register `name` in any group; the process exits when
    // there is none.
    uint32_t idOf(const std::string& name);

    loom::LOOMControlProtocol control_;
    quorix::QEDI* qedi_ = nullptr;
};

}  // namespace timer_test
