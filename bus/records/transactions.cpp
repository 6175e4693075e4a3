/*
 * Places a 32-bit register value into the data buffer of a read, and prints transactions as a
 * single line of text. Both stream operators share one printer, so a read and a write with the
 * same contents give the same text. Both jobs go through the request record without a null check,
 * so a default-constructed transaction must not reach them.
 */
#include "bus/records/transactions.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "bus/records/printers.h"

namespace qfx {

void ReadTransaction::setReturnData32(uint32_t value) const {
    const uint32_t width = getAccessWidth();
    // Splitting by shifts puts the lowest byte first whatever the byte order of the host.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // A wider access gets only its first four bytes written; the rest of the buffer keeps its
    // contents.
    const uint32_t count = width >= 4 ? 4 : width;
    if (count == 0) return;
    // A misaligned narrow read takes the bytes that still fit in the word.
    const uint32_t start = std::min(static_cast<uint32_t>(getAddress() % 4), 4 - count);
    // For value 0x44332211, a 2-byte read at 0x1003 has start min(3, 2) = 2 and returns 0x33,
    // 0x44. A 4-byte read has start 0 at every address.
    std::memcpy(getData(), bytes + start, count);
}

namespace {

struct SecurityCodes {
    const char* shortCode;
    const char* longCode;
};
// Indexed by securityState(), so the order must follow the values SECURE, NON_SECURE, SECURITY_RT
// and SECURITY_RL.
constexpr SecurityCodes kSecurityCodes[] = {{"s", "S"}, {"ns", "N"}, {"rt", "RT"}, {"rl", "RL"}};
constexpr const char* kTranslationSuffixes[] = {"", "-ATSTranslatedAccess", "-NonStallable",
                                                "-TransFaultFlow"};

std::ostream& printTransactionLine(std::ostream& os, const TransactionBase& tx) {
    const TransactionAttributes defaults;
    const TransactionAttributes& attributes = tx.getAttributes() != nullptr ? *tx.getAttributes() : defaults;
    const SecurityCodes& security = kSecurityCodes[attributes.securityState()];
    const RequestRecord& request = *tx.getRequest();

    os << "id:" << attributes.masterId << '-' << security.shortCode << '-';
    printAddress(os, tx.getAddress());
    os << '-' << request.getAccessWidth() << "Bx" << request.beats << '-';
    os << (attributes.has(attr::INSTRUCTION) ? "I" : "i") << security.longCode
       << (attributes.has(attr::PRIVILEGED) ? "P" : "p");
    if (attributes.has(attr::LOCKED)) os << "-lock";
    if (attributes.has(attr::EXCLUSIVE)) os << "-excl";
    os << "-ic";
    printBinaryDigits(os, attributes.innerCache(), 4);
    os << "-oc";
    printBinaryDigits(os, attributes.outerCache(), 4);
    // The stream is put back to decimal, as the hexadecimal setting would otherwise stay on for
    // the caller's later output.
    if (attributes.userId() != 0) os << "-u" << std::hex << attributes.userId() << std::dec;
    // The code is built from two bits, so it cannot pass the four entries.
    return os << kTranslationSuffixes[attributes.translationCode()];
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const ReadTransaction& tx) {
    return printTransactionLine(os, tx);
}
std::ostream& operator<<(std::ostream& os, const WriteTransaction& tx) {
    return printTransactionLine(os, tx);
}

}  // namespace qfx
