// Loopback ports the system had free a moment ago, for tests that need a
// known port number rather than one the code under test picks itself.
#pragma once

#include <cstdint>

namespace zrk_test {

// A TCP port on 127.0.0.1 nobody held at the moment of asking.
uint16_t freePort();

// A port p such that p and p + 1 were both free at the moment of asking.
uint16_t freePortPair();

}  // namespace zrk_test
