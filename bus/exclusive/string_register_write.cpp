/*
 * Looks a register up in a debug interface and, once it is found, writes it a text of at most
 * 16383 bytes.
 */
#include "bus/exclusive/string_register_write.h"

#include <string_view>

#include "debug/qedi/qedi_register_helpers.h"

namespace qfx {

bool write_string_register(quorix::QEDI* qedi, uint32_t registerId, const char* text) {
    if (qedi == nullptr) return false;
    quorix::QEDIRegisterInfo_t info;
    if (!loom::findRegisterInfo(*qedi, registerId, info)) return false;
    // A string_view must not be built from a null pointer, so null becomes an empty view.
    std::string_view value = text != nullptr ? std::string_view(text) : std::string_view();
    value = value.substr(0, kRegisterTextBytes - 1);
    return loom::writeStringRegister(*qedi, registerId, value) == quorix::QEDI_RET_OK;
}

}  // namespace qfx
