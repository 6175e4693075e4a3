/*
 * Finds a register by walking the register map one entry at a time, and writes a text as a single
 * batch of chunk records.
 */
#include "debug/qedi/qedi_register_helpers.h"

#include <limits>
#include <vector>

namespace loom {

namespace {

constexpr uint32_t kEveryRegisterGroup = 0xFFFFFFFFu;

}  // namespace

bool findRegisterInfo(quorix::QEDI& qedi, uint32_t registerId, quorix::QEDIRegisterInfo_t& info) {
    for (uint32_t index = 0;; ++index) {
        uint32_t listed = 0;
        // Each listing overwrites `info`, so its content means nothing after a false result. A
        // successful call that lists no register marks the end of the map.
        if (qedi.QEDIGetRegisterMap(kEveryRegisterGroup, index, 1, &listed, &info) != quorix::QEDI_RET_OK ||
            listed != 1) {
            return false;
        }
        if (info.registerId == registerId) return true;
    }
}

quorix::QEDIReturn_t writeStringRegister(quorix::QEDI& qedi, uint32_t registerId, std::string_view text,
                                         uint32_t doSideEffects) {
    constexpr std::size_t chunkBytes = quorix::kRegisterValueChunkBytes;
    // The extra chunk makes the last one shorter than 16: 20 characters take 2 chunks, 16 take 2
    // with the second empty, and an empty text takes 1.
    const std::size_t chunkCount = text.size() / chunkBytes + 1;
    // The highest index must fit 16 bits, which allows 1048575 characters.
    if (chunkCount - 1 > std::numeric_limits<uint16_t>::max()) return quorix::QEDI_RET_BAD_VALUE;
    std::vector<quorix::QEDIRegisterValue_t> chunks(chunkCount);
    for (std::size_t i = 0; i < chunkCount; ++i) {
        chunks[i].registerId = registerId;
        chunks[i].chunkIndex = static_cast<uint16_t>(i);
        text.copy(reinterpret_cast<char*>(chunks[i].bytes), chunkBytes, i * chunkBytes);
    }
    uint32_t written = 0;
    const quorix::QEDIReturn_t result =
        qedi.QEDIRegisterWrite(static_cast<uint32_t>(chunkCount), chunks.data(), &written, doSideEffects);
    if (result != quorix::QEDI_RET_OK) return result;
    return written == chunkCount ? quorix::QEDI_RET_OK : quorix::QEDI_RET_GENERAL_ERROR;
}

}  // namespace loom
