/*
 * Turns a register value into text by walking its field table: each field's bits are masked out,
 * shifted down to bit 0 and written by printField.
 */
#include "dma/dumps/register_dump.h"

#include <sstream>

namespace ns_uvo_dmac {

int printUnsignedField(const char* name, std::ostream& out, std::uint32_t value) {
    out << name << ':' << value;
    return 1;
}

int printBoolField(const char* name, std::ostream& out, std::uint8_t value) {
    // The comparison makes this a bool, so any nonzero value prints as 1 unless the stream has
    // boolalpha set.
    out << name << ':' << (value != 0);
    return 1;
}

namespace {

int printField(const RegisterField& field, std::ostream& out, std::uint32_t fieldValue) {
    if (field.print == FieldPrint::Direct) {
        out << field.name << ':' << fieldValue;
        return 1;
    }
    return field.width == 1 ? printBoolField(field.name, out, static_cast<std::uint8_t>(fieldValue))
                            : printUnsignedField(field.name, out, fieldValue);
}

}  // namespace

std::string dumpRegister(const FieldTable& table, std::uint32_t value) {
    std::ostringstream out;
    out << table.printedName() << ":[ ";
    for (const RegisterField& field : table) {
        // Both printers answer 1, so a blank follows each field; a table without fields gives
        // "NAME:[ ]".
        if (printField(field, out, field.valueIn(value)) != 0) out << ' ';
    }
    out << ']';
    return out.str();
}

}  // namespace ns_uvo_dmac
