// Port-forward specifications over arbitrary text, opened as real listeners
// inside a network namespace of the target's own: the actual-ports text
// names one entry per listener opened, each toward a guest port in 1..65535.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/usernet/port_forward.h"
#include "tests/support/fuzz_input.h"
#include "tests/support/fuzz_network.h"

using zrk_fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrk_fuzz::isolateNetwork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string ports(reinterpret_cast<const char*>(data), size);
    UserNetWorld world([](const uint8_t*, uint32_t) { return true; });
    world.setMessageSink([](int32_t, const std::string& text) { require(!text.empty()); });
    const std::string actual = openPortForwards(ports, 0xAC143301, world);
    const size_t entries = std::count(ports.begin(), ports.end(), ',') + 1;
    require(world.listeners().size() <= entries);
    const auto opened = static_cast<size_t>(std::count(actual.begin(), actual.end(), ',')) + 1;
    require(actual.empty() ? world.listeners().empty() : opened == world.listeners().size());
    for (const UserNetWorld::ForwardListener& listener : world.listeners())
        require(listener.descriptor >= 0 && listener.guestPort >= 1 && listener.guestPort <= 65535);
    return 0;
}
