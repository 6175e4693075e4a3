// The testbed's disassembler: no instruction set, only data directives,
// one per little-endian 32-bit word ("word", the current mode) or per byte
// ("byte").
#include <cstdio>
#include <string>
#include <vector>

#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

using namespace opal::r0main;

namespace {

// One way to show data: the bytes per line, and the printf formats for the raw value and the
// directive. Both formats must take a single unsigned long long.
struct DataMode {
    const char* name;
    const char* description;
    uint64_t width;
    const char* opcodeFormat;
    const char* disassFormat;
};

// The first entry is the one currentMode() reports, so the order matters.
constexpr DataMode kDataModes[] = {
    {"word", "Little-endian 32-bit words", 4, "0x%08llx", ".word 0x%08llx"},
    {"byte", "Bytes", 1, "0x%02llx", ".byte 0x%02llx"},
};

// Gives null for an unknown name, which the callers turn into E_unknown_disassembly_mode.
const DataMode* findMode(const std::string& name) {
    for (const DataMode& mode : kDataModes) {
        if (name == mode.name) return &mode;
    }
    return nullptr;
}

std::string formatted(const char* format, uint64_t value) {
    // The longest text, ".word 0x" and eight digits, takes 16 characters and the terminator; a
    // longer one would be cut by snprintf.
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
    return text;
}

DisassemblyLine dataLine(const DataMode& mode, uint64_t address, uint64_t value) {
    return {address, formatted(mode.opcodeFormat, value), formatted(mode.disassFormat, value)};
}

OpalErrorCode currentMode(void*, std::string& mode) {
    mode = kDataModes[0].name;
    return E_ok;
}

// One line per element read, at most count and none past maxAddr, then the
// next address.
OpalErrorCode disassemble(void*, uint64_t address, const std::string& name, const MemoryReadResult& memory,
                          uint64_t count, uint64_t maxAddr, std::vector<DisassemblyLine>& lines) {
    const DataMode* mode = findMode(name);
    if (!mode) return E_unknown_disassembly_mode;
    // Each element of the data holds 8 bytes. With a count of 8 and one element, "word" gives two
    // lines and "byte" eight; bytes left over that don't fill a word get no line.
    const uint64_t available = std::min<uint64_t>(count, memory.data.size() * 8);
    uint64_t offset = 0;
    for (; offset + mode->width <= available && lines.size() < count; offset += mode->width) {
        const uint64_t last = address + offset + mode->width - 1;
        // The first test catches an address that wraps past the top of the 64-bit range; the
        // second drops a word that only partly fits below maxAddr.
        if (last < address || last > maxAddr) break;
        uint64_t value = 0;
        // Byte n lies in element n / 8 at bit 8 * (n % 8), so byte 5 is bits 40 to 47 of element
        // 0. The bytes are joined with the lowest address as the lowest byte.
        for (uint64_t k = 0; k < mode->width; ++k)
            value |= ((memory.data[(offset + k) / 8] >> (8 * ((offset + k) % 8))) & 0xFF) << (8 * k);
        lines.push_back(dataLine(*mode, address + offset, value));
    }
    // Added even when nothing was disassembled; it then carries the start address.
    lines.push_back({address + offset, std::string(), std::string()});
    return E_ok;
}

OpalErrorCode disassembleOpcode(void*, const std::vector<uint64_t>& opcode, uint64_t address,
                                const std::string& name, const MemoryAttributes&, DisassemblyLine& line) {
    const DataMode* mode = findMode(name);
    if (!mode) return E_unknown_disassembly_mode;
    if (opcode.empty()) return E_data_size_error;
    // Gives 0xFFFFFFFF for a word and 0xFF for a byte. The width must stay below 8, as a shift by
    // 64 is undefined. Only the first opcode element is used.
    const uint64_t mask = (uint64_t{1} << (8 * mode->width)) - 1;
    line = dataLine(*mode, address, opcode[0] & mask);
    return E_ok;
}

}  // namespace

// The delegates get a null object because they work from their arguments and the mode table alone.
void TestbedComponent::describeDisassembly() {
    OpalInstanceDisassembler& disassembler = *getBuilder(*instance_).getInstanceDisassembler();
    for (const DataMode& mode : kDataModes) disassembler.addDisassemblyMode(mode.name, mode.description);
    disassembler.getCurrentModeDelegate.set(nullptr, &currentMode);
    disassembler.getDisassemblyDelegate.set(nullptr, &disassemble);
    disassembler.disassembleOpcodeDelegate.set(nullptr, &disassembleOpcode);
}

}  // namespace opal_testbed
