// Stand-ins for the operations that uvo_dmac_reset.cpp,
// uvo_dmac_register_access.cpp and uvo_dmac_trace_sources.cpp define, so
// that the controller links before they land. Delete this file with them.
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_qedi.h"

void uvo_dmac::init() {}

void uvo_dmac::controlReset(int) {}

void uvo_dmac::onResetIn(loom::SignalState) {}

qfx::Tx_Result uvo_dmac::read(qfx::ReadTransaction) {
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result uvo_dmac::write(qfx::WriteTransaction) {
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result uvo_dmac::debugRead(qfx::ReadTransaction) {
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result uvo_dmac::debugWrite(qfx::WriteTransaction) {
    return qfx::Tx_Result::OK;
}

quorix::QEDIReturn_t uvo_dmac::uvo_dmacQEDI::debugRegisterRead(uint32_t, uint32_t&) {
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t uvo_dmac::uvo_dmacQEDI::debugRegisterWrite(uint32_t, uint32_t&) {
    return quorix::QEDI_RET_OK;
}

uvo_dmac::TraceSourcesPointer uvo_dmac::makeTraceSources() {
    return nullptr;
}

void uvo_dmac::TraceSourcesDeleter::operator()(uvo_dmacTraceSources*) const {}
