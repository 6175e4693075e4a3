/*
 * Decides the outcome of one access from the settings alone and keeps no state between calls. A
 * read settles warning and abort first and fills the caller's buffer only when it is going to
 * answer OK; a write at most warns. The message texts are built here and go to the sink that the
 * caller passes in.
 */
#include "bus/exclusive/warning_memory_access.h"

#include <cstdio>

#include "runtime/text/shown_text.h"

namespace WarningMemory_NS {

namespace {

// printf-style text of any length.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    // With a null buffer and size 0, snprintf only returns the length it would need, without the
    // terminator. A negative return, an encoding error, gives an empty text.
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

// The first byte is the lowest: the bytes 34 12 give 0x1234. The count must not exceed 8, or the
// shift would reach the width of the word.
uint64_t littleEndianWord(const uint8_t* bytes, uint32_t count) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < count; ++i) value |= uint64_t{bytes[i]} << (8 * i);
    return value;
}

// The value a write message shows.
uint64_t shownValue(const uint8_t* data, uint32_t bytes) {
    if (data == nullptr) return 0;
    switch (bytes) {
        case 1:
        case 2:
        case 4:
        case 8:
            return littleEndianWord(data, bytes);
        case 16:
            return littleEndianWord(data, 8) | littleEndianWord(data + 8, 8);
        default:
            return 0;
    }
}

}  // namespace

qfx::Tx_Result warningMemoryRead(const WarningMemorySettings& settings, const qfx::ReadTransaction& tx,
                                 const WarningSink& warn) {
    // A silent abort needs neither address nor width and leaves at once; an abort with a warning
    // returns further down, after the message.
    if (settings.abortOnReads && !settings.warnOnReads) return qfx::Tx_Result::ABORT;
    const uint32_t bytes = tx.getAccessWidth();
    const uint64_t address = tx.getAddress();
    if (settings.warnOnReads) {
        warn(format("%s: Read %d bytes from 0x%lx%s.\n", glr::escaped(settings.warning).c_str(),
                    static_cast<int>(bytes), static_cast<unsigned long>(address),
                    settings.abortOnReads ? ", Aborting" : ""));
        if (settings.abortOnReads) return qfx::Tx_Result::ABORT;
    }
    uint8_t* data = tx.getData();
    if (data == nullptr) return qfx::Tx_Result::OK;
    // With readData 0x1122334455667788, a 4-byte read at 0x1006 starts at byte 6 and takes bytes
    // 6, 7, 0 and 1, which gives 22 11 88 77.
    const uint32_t start = bytes == 8 ? 0 : static_cast<uint32_t>(address % 8);
    for (uint32_t k = 0; k < bytes; ++k)
        data[k] = static_cast<uint8_t>(settings.readData >> (8 * ((start + k) % 8)));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result warningMemoryWrite(const WarningMemorySettings& settings, const qfx::WriteTransaction& tx,
                                  const WarningSink& warn) {
    const uint32_t bytes = tx.getAccessWidth();
    // A write without a data pointer is still reported, with the value 0 from shownValue.
    if (settings.warnOnWrites)
        warn(format("%s: Write %d bytes 0x%lx to 0x%lx. %s.\n", glr::escaped(settings.warning).c_str(),
                    static_cast<int>(bytes), static_cast<unsigned long>(shownValue(tx.getData(), bytes)),
                    static_cast<unsigned long>(tx.getAddress()),
                    settings.abortOnWrites ? "Aborting" : "Ignoring"));
    return settings.abortOnWrites ? qfx::Tx_Result::ABORT : qfx::Tx_Result::OK;
}

}  // namespace WarningMemory_NS
