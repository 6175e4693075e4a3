// The controller's station address: its default, the text the parameters
// give, and a random one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using MacAddress = std::array<uint8_t, 6>;

// 0a:5c:71:ef, then bytes 4 and 5 of the first host interface's address, or
// 00:02 when the host has none.
MacAddress defaultMacAddress();
// "%02x:%02x:%02x:%02x:%02x:%02x" of the address.
std::string macAddressText(const MacAddress& address);

// Parses up to six bytes into `address`: one or two hexadecimal digits per
// byte (none gives 0), one separator of any kind after each; bytes after
// the end of the text keep their values.
void parseMacAddress(const std::string& text, MacAddress& address);
// Whether parseMacAddress reads `text` as the user meant it: every byte it
// reads begins with a hexadecimal digit and nothing follows the sixth, so
// that "zz:zz", "" or "::5" are no address.
bool isMacAddressText(const std::string& text);
// Six bytes of the process-wide generator, seeded with the time in seconds,
// made unicast and locally administered.
MacAddress randomMacAddress();
