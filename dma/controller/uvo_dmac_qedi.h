// The DMA controller's debug adapter: its target information and the
// register table through which a debugger reads and writes every register
// by its byte offset.
#pragma once

#include <cstdint>

#include "debug/core/qedi_return.h"
#include "debug/qedi/qedi_interface.h"
#include "dma/controller/uvo_dmac.h"

class uvo_dmac::uvo_dmacQEDI : public glr::QEDIInterface {
public:
    static constexpr const char* kTypeName = "uvo_dmac";
    static constexpr const char* kDisabledTypeName = "uvo_dmac_IS_DISABLE";

    // Lists the type's parameters with the values of `params`.
    uvo_dmacQEDI(loom::SimulationContext* context, const loom::Params& params);

    // Keeps the controller and sets the target name (the disabled form for a
    // disabled controller) and the release's version text.
    void attach(uvo_dmac* controller);

    // The register at byte `offset`, read or written as a debugger does:
    // secure and privileged. Both answer QEDI_RET_OK.
    virtual quorix::QEDIReturn_t debugRegisterRead(uint32_t offset, uint32_t& value);
    virtual quorix::QEDIReturn_t debugRegisterWrite(uint32_t offset, uint32_t& value);

    // The register group's accessors: the debugger's buffer as one 32-bit
    // word, the register id as the byte offset.
    glr::QEDIRegisterReadAccess tableReadAccess();
    glr::QEDIRegisterWriteAccess tableWriteAccess();

    uvo_dmac* controller() const { return controller_; }

private:
    AccessFuncResult readWord(uint32_t offset, uint8_t* buffer, bool doSideEffects);
    AccessFuncResult writeWord(uint32_t offset, const uint8_t* buffer, bool doSideEffects);

    uvo_dmac* controller_ = nullptr;
};
