// What code below the debug-interface base reaches of it. Every
// `loom::QEDIBase` is also a QEDIBaseView, so a component or a trace
// registry holding its debug interface as a plain interface pointer finds
// the base through qediBaseView.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/ca_interface.h"

namespace loom {

class QEDIBaseView {
public:
    // The component instance name the debug interface was built with.
    virtual const std::string& getInstanceName() const = 0;
    // Tells the component and the registered debuggers of a mode change.
    virtual void callbackModeChange(uint32_t mode, uint32_t breakpointId) = 0;

protected:
    ~QEDIBaseView() = default;
};

// The base behind `iface`; null when `iface` is null or not a debug-interface base.
QEDIBaseView* qediBaseView(quorix::CAInterface* iface);

}  // namespace loom
