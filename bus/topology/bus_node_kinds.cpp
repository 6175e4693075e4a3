// The node kinds' own answers and printed forms.
#include <cstring>
#include <ostream>

#include "bus/records/printers.h"
#include "bus/topology/bus_node.h"

namespace qfx {

namespace {

// "0x" and 16 lower-case hexadecimal digits.
void printNodeAddress(std::ostream& os, uint64_t value) {
    os << "0x";
    printAddress(os, value);
}

// A link from 0x1000 to 0x1fff reads "Range = [0x0000000000001000, 0x0000000000001fff]".
void printLinkRange(std::ostream& os, const BusLink& link) {
    os << "Range = [";
    printNodeAddress(os, link.rangeStart);
    os << ", ";
    printNodeAddress(os, link.rangeEnd);
    os << "]";
}

}  // namespace

int CoreBusNode::coreProfile() const {
    return std::strstr(getShortName(), "Tessel-M") != nullptr ? 1 : 0;
}

void CoreBusNode::print(std::ostream& os) const {
    os << "master_id = " << std::hex << masterId;
}

// No base is set here, so the number comes out in whichever base the stream is in.
void DecoderBusNode::print(std::ostream& os) const {
    os << "ports = " << ports;
}

void SlaveBusNode::print(std::ostream& os) const {
    StreamFormatGuard guard(os);
    os << "size = ";
    printNodeAddress(os, size);
    // A single upstream link is printed without an index; with none, the loop below does not run
    // and only the size appears.
    if (numUpstreamLinks() == 1) {
        os << "\n";
        printLinkRange(os, *upstreamLink(0));
        return;
    }
    for (std::size_t i = 0; i < numUpstreamLinks(); ++i) {
        // The base is set on every pass, so the index is decimal whatever the address printing
        // before it left behind.
        os << "\nLink-" << std::dec << i << ": ";
        printLinkRange(os, *upstreamLink(i));
    }
}

// With the stream in decimal, 128 sets, 4 ways and 32-byte lines that are on give "SxWxB =
// 128x4x32  (ON)".
void CacheBusNode::print(std::ostream& os) const {
    os << "SxWxB = " << sets << "x" << ways << "x" << lineBytes << " "
       << " (" << (enabled != 0 ? "ON" : "OFF") << ")";
}

void BridgeBusNode::print(std::ostream& os) const {
    os << upstreamProtocol << " -> " << downstreamProtocol;
}

}  // namespace qfx
