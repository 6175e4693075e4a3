#include "debug/qedi/qedi_base.h"

namespace loom {

quorix::QEDIReturn_t QEDIBase::QEDIGetRegisterGroups(uint32_t, uint32_t, uint32_t*,
                                                     quorix::QEDIRegisterGroup_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetRegisterMap(uint32_t, uint32_t, uint32_t, uint32_t*,
                                                  quorix::QEDIRegisterInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetSubRegisters(uint32_t, uint32_t, uint32_t, uint32_t*, uint32_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIRegisterWrite(uint32_t, const quorix::QEDIRegisterValue_t*, uint32_t*,
                                                 uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIRegisterRead(uint32_t, quorix::QEDIRegisterValue_t*, uint32_t*, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

AccessFuncResult QEDIBase::RegisterRead(uint32_t, uint8_t*, bool) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

AccessFuncResult QEDIBase::RegisterReadString(uint32_t, std::string&, bool) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

AccessFuncResult QEDIBase::RegisterWrite(uint32_t, const uint8_t*, bool) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

AccessFuncResult QEDIBase::RegisterWriteString(uint32_t, const std::string&, bool) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

void QEDIBase::buildRegisterMap(const QEDIRegisterTableEntry*, uint32_t, const QEDIRegisterAccessFuncs*,
                                uint32_t, const QEDIParameterAccess*, uint32_t,
                                const quorix::QEDIParameterInfo_t*, uint32_t) {}

bool QEDIBase::AddRegister(const QEDIRegisterTableEntry&, const QEDIRegisterAccessFuncs&) {
    return false;
}

bool QEDIBase::addRegisterWithAccessors(const char*, const char*, uint32_t, uint32_t, uint32_t, const char*,
                                        uint32_t, QEDIReadViaPointer, QEDIWriteViaPointer, void*, uint8_t,
                                        uint8_t, const char*, uint32_t, const void*, uint8_t, uint8_t,
                                        QEDIRegisterReadFunc, QEDIRegisterReadStringFunc,
                                        QEDIRegisterWriteFunc, QEDIRegisterWriteStringFunc, int32_t, uint32_t,
                                        uint32_t, uint8_t, uint8_t, uint8_t) {
    return false;
}

bool QEDIBase::addRegisterField(const char*, uint32_t, uint32_t, uint32_t, const char*, uint32_t, uint8_t,
                                const char*, uint32_t, const void*) {
    return false;
}

void QEDIBase::importSubcomponentMaps() {}

}  // namespace loom
