/*
 * Makes station addresses and converts them from and to text. parseMacAddress takes any text
 * without complaint, while isMacAddressText walks it by the same steps only to judge it, so a
 * change to the accepted form has to be made in both.
 */
#include "net/smsc/mac_address.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "net/pktif/host_mac_addresses.h"

namespace {

// Valid only for characters isHex accepts: 'B' becomes 'b' - 'a' + 10 = 11.
int hexValue(char c) {
    if (std::isdigit(static_cast<unsigned char>(c))) return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

MacAddress defaultMacAddress() {
    MacAddress address{0x0a, 0x5c, 0x71, 0xef, 0x00, 0x02};
    MacAddressBytes host[1];
    if (getHostMACAddresses(host, 1)) {
        address[4] = host[0][4];
        address[5] = host[0][5];
    }
    return address;
}

std::string macAddressText(const MacAddress& a) {
    // Six pairs of digits, five colons and the terminator make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

void parseMacAddress(const std::string& text, MacAddress& address) {
    std::size_t at = 0;
    const auto charAt = [&text](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    for (uint8_t& byte : address) {
        byte = 0;
        if (isHex(charAt(at))) {
            byte = static_cast<uint8_t>(hexValue(charAt(at++)));
            if (isHex(charAt(at))) byte = static_cast<uint8_t>(byte * 16 + hexValue(charAt(at++)));
        }
        if (charAt(at) == '\0') return;
        // A digit here starts the next byte, so "0a5c" reads like "0a:5c".
        if (!isHex(charAt(at))) ++at;
    }
}

bool isMacAddressText(const std::string& text) {
    std::size_t at = 0;
    for (int byte = 0; byte < 6; ++byte) {
        if (at >= text.size() || !isHex(text[at])) return false;
        at += at + 1 < text.size() && isHex(text[at + 1]) ? 2 : 1;
        // A short address passes: "0a:5c" is accepted, and parsing it leaves the last four bytes
        // alone.
        if (at == text.size()) return true;
        if (!isHex(text[at])) ++at;
    }
    return false;
}

MacAddress randomMacAddress() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    MacAddress address;
    for (uint8_t& byte : address) byte = static_cast<uint8_t>(std::rand());
    // Clears bits 0 and 1, then sets bit 1: 0x55 becomes 0x56.
    address[0] = static_cast<uint8_t>((address[0] & 0xfc) | 0x02);
    return address;
}
