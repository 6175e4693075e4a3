#include "debug/qedi/qedi_callback_obj.h"

namespace loom {

QEDIBaseCallbackObj::QEDIBaseCallbackObj() : interfaces_("QEDIBase::CallbackObj") {}

QEDIBaseCallbackObj::~QEDIBaseCallbackObj() = default;

quorix::CAInterface* QEDIBaseCallbackObj::findInterface(const char*, uint32_t, uint32_t*) {
    return nullptr;
}

uint32_t QEDIBaseCallbackObj::firstAnswerQuery(void*, void*) {
    return 0;
}

void QEDIBaseCallbackObj::firstTakerNotice(uint32_t, uint32_t, void*, void*) {}

void QEDIBaseCallbackObj::outputText(uint32_t, uint32_t, uint32_t*, const char*) {}

uint32_t QEDIBaseCallbackObj::firstAnswerValue(uint32_t) {
    return 0;
}

void QEDIBaseCallbackObj::message(const char*) {}

void QEDIBaseCallbackObj::modeChange(uint32_t, uint32_t) {}

void QEDIBaseCallbackObj::valueNotice(uint32_t) {}

void QEDIBaseCallbackObj::plainNotice() {}

void QEDIBaseCallbackObj::killInterface() {}

uint32_t QEDIBaseCallbackObj::collectingQuery(uint32_t, void*, uint32_t, void*) {
    return 0;
}

uint32_t QEDIBaseCallbackObj::untilZeroQuery(uint32_t, void*, uint32_t, void*) {
    return 0;
}

void QEDIBaseCallbackObj::refresh(uint32_t) {}

quorix::QEDIReturn_t QEDIBaseCallbackObj::addCallback(quorix::QEDICallbackObj*, const uint8_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBaseCallbackObj::removeCallback(quorix::QEDICallbackObj*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

bool QEDIBaseCallbackObj::anyEnabled(uint32_t) {
    return false;
}

}  // namespace loom
