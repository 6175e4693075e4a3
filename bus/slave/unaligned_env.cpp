/*
 * Turns one environment variable into checked percentages and reports them. parseUnalignedShares
 * walks the comma-separated items and tests the sum only after the last one, because an absent
 * host share depends on the final 1 KiB share. reportUnalignedShares then prints all three shares
 * to standard output, or explains the failure on standard error and aborts the process.
 */
#include "bus/slave/unaligned_env.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "runtime/environment.h"
#include "runtime/text/char_class.h"
#include "runtime/text/name_value_token.h"
#include "runtime/text/shown_text.h"
#include "runtime/text/word_scan.h"

namespace qfx {

namespace {

constexpr const char* kHostShareKey = "percent_aligned_host_page";
constexpr const char* kKibShareKey = "percent_aligned_1KiB";
constexpr const char* kHostShareLine = "    percent_aligned_host_page  = ";
constexpr const char* kKibShareLine = "    percent_aligned_1KiB       = ";
constexpr const char* kUnalignedShareLine = "    percent_unaligned_1KiB     = ";

// Compares the whole name, so a mere prefix or an extension of the key does not match.
bool itemHasKey(const std::string& value, const glr::NameValueToken& item, const char* key) {
    return value.compare(item.nameBegin, item.nameLength, key) == 0;
}

// The item's number. A leading sign would read and wrap, so the text must
// start with a digit.
std::optional<uint64_t> readShare(const std::string& value, const glr::NameValueToken& item) {
    if (item.valueLength == 0 || !glr::isDigitChar(value[item.valueBegin])) return std::nullopt;
    const glr::NumberScan number =
        glr::parseUnsignedAt(value, item.valueBegin, item.valueBegin + item.valueLength, false);
    if (!number.ok) return std::nullopt;
    return number.value;
}

void printParseFailureHeader(const std::string& value) {
    std::fprintf(stderr, "Failed to parse environment variable %s:-\n    %s\n", kUnalignedSharesVariable,
                 glr::escaped(value).c_str());
}

void printShareLine(std::FILE* stream, const char* line, uint64_t share) {
    std::fprintf(stream, "%s%" PRIu64 "\n", line, share);
}

// std::abort need not write out buffered output, so both streams are flushed first. Being
// noreturn, it also keeps the switch cases that end with it from falling through.
[[noreturn]] void abortAfterMessage() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

UnalignedShares parseUnalignedShares(const std::string& value) {
    UnalignedShares shares;
    std::optional<uint64_t> host;
    size_t position = 0;
    while (position < value.size()) {
        const glr::NameValueToken item = glr::nextToken(value, ",", position, std::string::npos);
        const std::optional<uint64_t> share =
            item.hasName && item.hasValue ? readShare(value, item) : std::nullopt;
        // A later item with the same key replaces the earlier one. An unknown name, or an item
        // without a readable number, ends the parse at once.
        if (share && itemHasKey(value, item, kHostShareKey)) {
            host = share;
        } else if (share && itemHasKey(value, item, kKibShareKey)) {
            shares.kib = *share;
        } else {
            shares.outcome = UnalignedShares::ParseFailure;
            return shares;
        }
        position = item.next;
    }
    // The 0 lets the range test run without a host share: a 1 KiB share of 30 alone tests 0 + 30,
    // then sets host to 100 - 30 = 70, while 150 alone is TooLarge before the subtraction could
    // wrap. An empty value gives host 100.
    shares.host = host.value_or(0);
    // Each share is tested alone first, so that the sum cannot wrap.
    if (shares.host > 100 || shares.kib > 100 || shares.host + shares.kib > 100) {
        shares.outcome = UnalignedShares::TooLarge;
    } else if (!host) {
        shares.host = 100 - shares.kib;
    }
    return shares;
}

void reportUnalignedShares() {
    std::string value;
    if (!GLWEnvironmentVariables::try_get_env(kUnalignedSharesVariable, value, true)) return;
    const UnalignedShares shares = parseUnalignedShares(value);
    switch (shares.outcome) {
        case UnalignedShares::Ok:
            std::printf("%s:-\n", kUnalignedSharesVariable);
            printShareLine(stdout, kHostShareLine, shares.host);
            printShareLine(stdout, kKibShareLine, shares.kib);
            printShareLine(stdout, kUnalignedShareLine, shares.unaligned());
            return;
        case UnalignedShares::ParseFailure:
            printParseFailureHeader(value);
            abortAfterMessage();
        case UnalignedShares::TooLarge:
            printParseFailureHeader(value);
            // The message runs straight into the first share line.
            std::fputs("Total percentages add up to more than 100!", stderr);
            // The unaligned share is left out here: for 80 and 30, the unsigned 100 - 80 - 30
            // would wrap.
            printShareLine(stderr, kHostShareLine, shares.host);
            printShareLine(stderr, kKibShareLine, shares.kib);
            abortAfterMessage();
    }
}

}  // namespace qfx
