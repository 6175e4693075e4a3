// How the generated bus components write a register that carries a text
// (such as "ETFR") through a component debug interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debug/core/qedi.h"

namespace qfx {

// The text room of one register value: longer texts are cut to one byte
// less, so that the value keeps its terminator.
inline constexpr std::size_t kRegisterTextBytes = 16 * 1024;

// Writes `text` (empty when null) into register `registerId` of `qedi`.
// False without an interface, for a register the interface does not list,
// and when the write fails.
bool write_string_register(quorix::QEDI* qedi, uint32_t registerId, const char* text);

}  // namespace qfx
