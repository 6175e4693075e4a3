// The text dump of a register value, "NAME:[ FIELD:value ... ]", and the two
// field printers that some dumps write their fields through.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "dma/dumps/field_table.h"

namespace ns_uvo_dmac {

// Writes name, ":" and the value in the stream's unsigned form; answers 1.
int printUnsignedField(const char* name, std::ostream& out, std::uint32_t value);
// Writes name, ":" and the value's low byte in the stream's bool form; answers 1.
int printBoolField(const char* name, std::ostream& out, std::uint8_t value);

// The printed name, ":[ ", each field as name, ":", decimal value and a
// blank, then "]". Bits outside the fields are not shown.
std::string dumpRegister(const FieldTable& table, std::uint32_t value);

}  // namespace ns_uvo_dmac
