// The signal router's routing table: for each input, in port order, the
// interrupt line it occupies for a platform type and the arrays it drives.
// A rule is one signed comparison of the platform type that picks one of
// two lines (or no line), so every 32-bit type routes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace signal_router {

// Lines 0 to 127 of each output array.
inline constexpr uint32_t kLineCount = 128;
inline constexpr uint8_t kNotRouted = 0xFF;

enum RouteArrays : uint8_t { kIrq0Only = 1, kIrq1Only = 2, kBothArrays = 3 };

// One signed comparison of the platform type t picks the line:
// `lineIfTrue` when t equals `bound` (or, with `aboveBound`, exceeds it),
// else `lineIfFalse`.
struct Routing {
    bool aboveBound;
    int32_t bound;
    uint8_t lineIfTrue;
    uint8_t lineIfFalse;
    RouteArrays arrays;
};

struct SignalRoute {
    const char* input;
    Routing routing;
};

constexpr Routing split(uint8_t lineForZero, uint8_t lineOtherwise) {
    return {false, 0, lineForZero, lineOtherwise, kBothArrays};
}
constexpr Routing onlyZero(uint8_t line) {
    return {false, 0, line, kNotRouted, kBothArrays};
}
constexpr Routing notZero(uint8_t line, RouteArrays arrays = kBothArrays) {
    return {false, 0, kNotRouted, line, arrays};
}
constexpr Routing onlyThree(uint8_t line) {
    return {false, 3, line, kNotRouted, kBothArrays};
}
constexpr Routing aboveOne(uint8_t line) {
    return {true, 1, line, kNotRouted, kBothArrays};
}
constexpr Routing neverRouted() {
    return {false, 0, kNotRouted, kNotRouted, kBothArrays};
}

inline constexpr SignalRoute kRoutes[] = {
#define ZRK_SIGNAL_ROUTE(input, routing) SignalRoute{#input, routing},
#include "platform/signal_router_routes.def"
#undef ZRK_SIGNAL_ROUTE
};
inline constexpr size_t kInputCount = std::size(kRoutes);

// The line of `r` for platform type `type`, or kNotRouted.
constexpr uint8_t lineOf(const Routing& r, int32_t type) {
    return (r.aboveBound ? type > r.bound : type == r.bound) ? r.lineIfTrue : r.lineIfFalse;
}

constexpr bool everyLineInRange() {
    for (const SignalRoute& r : kRoutes) {
        for (uint8_t line : {r.routing.lineIfTrue, r.routing.lineIfFalse}) {
            if (line != kNotRouted && line >= kLineCount) return false;
        }
    }
    return true;
}
static_assert(everyLineInRange(), "a routed line lies past the output arrays");

}  // namespace signal_router
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
