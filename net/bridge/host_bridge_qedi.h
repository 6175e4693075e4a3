// The host bridge's debug interface: one string register,
// "actualUserNetPorts", in the group "Default".
#pragma once

#include <cstdint>

#include "debug/qedi/qedi_interface.h"

class HostBridgeComponent;

inline constexpr const char* kHostBridgeType = "HostBridge";

class HostBridgeComponentQEDI : public glr::QEDIInterface {
public:
    HostBridgeComponentQEDI(HostBridgeComponent& component, loom::SimulationContext* context);

    // The bridge's "init": adds the group and its register.
    void setUpRegisters();

    // The register's text: the back-end's actual ports with user-mode
    // networking and a back-end, empty with user-mode networking alone,
    // "Only valid for user-mode networking" otherwise.
    AccessFuncResult registerReadAccess(uint32_t id, uint8_t* outBytes, bool doSideEffects) override;

private:
    HostBridgeComponent& component_;
};
