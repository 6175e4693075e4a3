// What code below the debug-interface base reaches of it. Every
// `loom::QEDIBase` is also a QEDIBaseView, so a component or a trace
// registry holding its debug interface as a plain interface pointer finds
// the base through qediBaseView.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/qedi.h"
#include "debug/core/qedi_tables.h"

namespace loom {

class QEDIProtocol;

class QEDIBaseView {
public:
    // The component instance name the debug interface was built with.
    virtual const std::string& getInstanceName() const = 0;
    // Tells the component and the registered debuggers of a mode change.
    virtual void callbackModeChange(uint32_t mode, uint32_t breakpointId) = 0;

    // The debug set-up of a component, in this order: the register and
    // parameter tables (once, before the first debugger request), the
    // component's debug protocol port connected to debugProtocolPort, the
    // subcomponents' interfaces, then the request to import their registers.
    virtual void buildRegisterMap(const QEDIRegisterTableEntry* table, uint32_t entryCount,
                                  const QEDIRegisterAccessFuncs* accessRecords, uint32_t accessRecordCount,
                                  const QEDIParameterAccess* parameterAccess, uint32_t parameterAccessCount,
                                  const quorix::QEDIParameterInfo_t* parameterInfos,
                                  uint32_t parameterInfoCount) = 0;
    virtual QEDIProtocol& debugProtocolPort() = 0;
    virtual void addSubcomponentInterface(quorix::QEDI* child, const std::string& childName) = 0;
    virtual void requestSubcomponentRegisters() = 0;
    // The id of the register that holds the extended target features, for
    // the target features to name.
    virtual void setExtendedTargetFeatureRegisterId(uint32_t registerId) = 0;

protected:
    ~QEDIBaseView() = default;
};

// The base behind `iface`; null when `iface` is null or not a debug-interface base.
QEDIBaseView* qediBaseView(quorix::CAInterface* iface);

}  // namespace loom
