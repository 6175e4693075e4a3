#include "debug/qedi/qedi_base.h"

namespace loom {

quorix::QEDIReturn_t QEDIBase::QEDIGetMemorySpaces(uint32_t, uint32_t, uint32_t*,
                                                   quorix::QEDIMemorySpaceInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetMemoryBlocks(uint32_t, uint32_t, uint32_t, uint32_t*,
                                                   quorix::QEDIMemoryBlockInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIMemWrite(const quorix::QEDIAddress_t*, uint32_t, uint32_t, const void*,
                                            uint32_t*, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIMemRead(const quorix::QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*,
                                           uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIAddress_t QEDIBase::QEDIMemMapAddress(const quorix::QEDIAddress_t*) {
    return {};
}

quorix::QEDIReturn_t QEDIBase::memWriteImpl(const quorix::QEDIAddress_t*, uint32_t, uint32_t, const void*,
                                            uint32_t*, uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::memReadImpl(const quorix::QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*,
                                           uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

}  // namespace loom
