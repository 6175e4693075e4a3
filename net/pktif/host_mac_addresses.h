// The hardware addresses of the host's network interfaces.
#pragma once

#include <cstdint>

using MacAddressBytes = uint8_t[6];

// Fills up to `count` entries, in the order the system lists the interfaces
// that have an IPv4 address, skipping loopback interfaces; true when it
// filled at least one. Failures are reported to a sink that shows nothing.
bool getHostMACAddresses(MacAddressBytes* addresses, uint32_t count);
