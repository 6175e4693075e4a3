// Register access for code that holds only a component's debug interface:
// looking a register up by id and writing a whole text into a string
// register.
#pragma once

#include <cstdint>
#include <string_view>

#include "debug/core/qedi.h"

namespace loom {

// The description of register `registerId`, found by listing the registers
// of all groups one at a time from the first. False when a listing fails or
// ends before the register.
bool findRegisterInfo(quorix::QEDI& qedi, uint32_t registerId, quorix::QEDIRegisterInfo_t& info);

// Writes `text` into string register `registerId` in one register write, as
// chunks 0, 1, ... of 16 characters and a last chunk shorter than 16 (empty
// when the length is a multiple of 16), which completes the text. A zero
// byte in `text` ends it early. QEDI_RET_BAD_VALUE when the text needs more
// chunks than a chunk index counts; QEDI_RET_GENERAL_ERROR when the write
// takes fewer records than given without saying why.
quorix::QEDIReturn_t writeStringRegister(quorix::QEDI& qedi, uint32_t registerId, std::string_view text,
                                         uint32_t doSideEffects = 1);

}  // namespace loom
