// Follows a composite's wiring rows from one of its bus inputs to where an
// access at an address ends: links from master to slave port, the newest
// window of a decoder that holds the address, a router's master port as its
// filter answers, and components that pass input i to output i with the
// address unchanged. Written from the rows alone, to check memory maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wiring/wiring_rows.h"

namespace wiring_test {

struct Resolution {
    // "<instance>.<port>" of the slave port reached, the own port's name,
    // "aborted by <decoder or router>", or "unbound <instance>.<port>" for a
    // master port bound to nothing.
    std::string end;
    // The address there (0 when aborted).
    uint64_t address = 0;
    // Every slave port passed on the way, in order, as "<instance>.<port>".
    std::vector<std::string> path;
};

class MapResolver {
public:
    // `typeOf` names a child's component type; `filterAnswer` gives the
    // answer of the own route-filter port a router's control is bound to,
    // for an access to a page (the address rounded down to 4 KiB).
    using FilterAnswer = std::function<uint32_t(const std::string& filter, uint64_t page)>;
    MapResolver(const ZRK_TQB2_Tessel_Z44_UVO_NMS::WiringRow* rows, size_t count,
                std::function<std::string(const std::string&)> typeOf, FilterAnswer filterAnswer);

    // From the own input port `ownInput`.
    Resolution resolve(const std::string& ownInput, uint64_t address) const;
    // From the master port `port` of the child `instance`.
    Resolution resolveFrom(const std::string& instance, const std::string& port, uint64_t address) const;

private:
    struct Port {
        std::string instance;  // empty for an own port
        std::string name;      // with "[element]" for an array element
    };

    // The To end of the link row whose From end is `from`, if any.
    bool linkedFrom(const Port& from, Port& to) const;
    // Into `port` of a child: on to the next slave port, or the end.
    bool step(Port& port, uint64_t& address, Resolution& result) const;

    const ZRK_TQB2_Tessel_Z44_UVO_NMS::WiringRow* rows_;
    size_t count_;
    std::function<std::string(const std::string&)> typeOf_;
    FilterAnswer filterAnswer_;
};

// "<name>" or "<name>[<element>]" of an end in run `run`.
std::string portName(const ZRK_TQB2_Tessel_Z44_UVO_NMS::WiringEnd& end, uint32_t run);

}  // namespace wiring_test
