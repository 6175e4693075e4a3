/*
 * Adapts a debugger's byte-buffer register accesses to 32-bit reads and writes of the controller's
 * registers. Attaching has to come before the first access, because the controller pointer is null
 * until then.
 */
#include "dma/controller/uvo_dmac_qedi.h"

#include <cstring>

#include "debug/core/text_field.h"
#include "dma/controller/uvo_dmac_factory.h"
#include "framework/generated/generated_type_info.h"

uvo_dmac::uvo_dmacQEDI::uvo_dmacQEDI(loom::SimulationContext* context, const loom::Params& params)
    : QEDIInterface(kTypeName, context) {
    createParameterStore(uvo_dmacComponentFactory::bti().getFactoryEntry(), params);
}

void uvo_dmac::uvo_dmacQEDI::attach(uvo_dmac* controller) {
    controller_ = controller;
    // Set here and not in the constructor, since the name depends on whether the controller is
    // disabled.
    copyToField1024(targetFeatures.featureName, controller->isDisabled() ? kDisabledTypeName : kTypeName);
    copyToField1024(targetFeatures.featureVersion, loom::kReleaseVersionText);
}

glr::QEDIRegisterReadAccess uvo_dmac::uvo_dmacQEDI::tableReadAccess() {
    return glr::QEDIRegisterReadAccess::bind<&uvo_dmacQEDI::readWord>(this);
}

glr::QEDIRegisterWriteAccess uvo_dmac::uvo_dmacQEDI::tableWriteAccess() {
    return glr::QEDIRegisterWriteAccess::bind<&uvo_dmacQEDI::writeWord>(this);
}

AccessFuncResult uvo_dmac::uvo_dmacQEDI::readWord(uint32_t offset, uint8_t* buffer, bool) {
    uint32_t value;
    // The word starts from the buffer's content because a disabled controller or an offset without
    // a register leaves it untouched; the debugger then gets its own bytes back, not an undefined
    // value.
    std::memcpy(&value, buffer, sizeof value);
    const AccessFuncResult result = debugRegisterRead(offset, value);
    std::memcpy(buffer, &value, sizeof value);
    return result;
}

AccessFuncResult uvo_dmac::uvo_dmacQEDI::writeWord(uint32_t offset, const uint8_t* buffer, bool) {
    uint32_t value;
    std::memcpy(&value, buffer, sizeof value);
    return debugRegisterWrite(offset, value);
}
