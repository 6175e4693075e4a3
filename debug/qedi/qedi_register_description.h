// What the register-map builder keeps of every register and field it added:
// the component's access functions and register number, the texts the base
// points at, and the value names of symbolic registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debug/core/qedi_accessor.h"
#include "debug/core/qedi_return.h"
#include "framework/connect/interned_name.h"

namespace glr {

// Bytes of the buffer a read access gets for a string register.
constexpr std::size_t kStringRegisterBufferSize = 256;

// A component's access functions, called with (component register number,
// buffer, do-side-effects). The buffer holds the register's storage, least
// significant byte first. For a string register the read access receives a
// buffer of kStringRegisterBufferSize bytes and writes at most 255
// characters and a terminator (QEDIInterface::copyStringRegisterText does
// that, cutting a longer text); the write access receives the terminated text.
using QEDIRegisterReadAccess = loom::QEDIAccessor<AccessFuncResult(uint32_t componentRegisterNumber,
                                                                   uint8_t* buffer, bool doSideEffects)>;
using QEDIRegisterWriteAccess = loom::QEDIAccessor<AccessFuncResult(
    uint32_t componentRegisterNumber, const uint8_t* buffer, bool doSideEffects)>;

// The pieces of a comma-separated list of value names, untrimmed: none for
// an empty text, a last empty name after a trailing comma.
std::vector<std::string> splitValueNames(std::string_view text);

// One register or field added by the builder. The base keeps pointers to its
// texts, which live as long as the process.
struct QEDIRegisterDescription {
    QEDIRegisterDescription(QEDIRegisterReadAccess read, QEDIRegisterWriteAccess write,
                            uint32_t componentRegisterNumber, loom::InternedName groupName,
                            const std::string& registerName, const std::string& description, uint32_t index,
                            std::string_view valueNames);
    QEDIRegisterDescription(const QEDIRegisterDescription&) = delete;
    QEDIRegisterDescription& operator=(const QEDIRegisterDescription&) = delete;

    uint32_t valueNameCount() const { return static_cast<uint32_t>(valueNameTexts.size()); }
    // The value names as the base's symbol table, an array of terminated
    // texts; null without value names.
    const void* symbols() const { return valueNameTexts.empty() ? nullptr : valueNameTexts.data(); }

    const QEDIRegisterReadAccess read;
    const QEDIRegisterWriteAccess write;
    const uint32_t componentRegisterNumber;
    // The texts repeat across the instances of a device type: each is kept
    // once per process.
    const loom::InternedName groupName;
    const loom::InternedName registerName;
    const loom::InternedName description;
    const uint32_t index;

private:
    // The value names, each kept once per process.
    const std::vector<const char*> valueNameTexts;
};

}  // namespace glr
