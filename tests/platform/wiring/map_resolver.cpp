/*
 * Follows an access through the wiring rows on paper, without building the composite, and reports
 * where it ends, at which address and through which ports. resolveFrom finds the first slave port
 * with linkedFrom and then repeats step, which moves the port and address on by one component
 * until the access leaves, stops at a slave, is aborted or meets an unbound port. Decoders choose
 * by window and routers by the caller's filter answer, while the listed pass-through types keep
 * the element and address. An empty instance name stands for the composite itself.
 */
#include "tests/platform/wiring/map_resolver.h"

#include <utility>

namespace wiring_test {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

namespace {

// Components that pass an access from one port to another, the element
// index and the address unchanged.
struct PassThrough {
    const char* type;
    const char* input;
    const char* output;
};

constexpr PassThrough kPassThroughs[] = {
    {"LabellerIdauSecurity", "qfxbus_s", "qfxbus_m"},
    {"SecurityModifier", "qfxbus_s", "qfxbus_m"},
    {"TQB2_SecureCtrl", "mem_gating_filter_in", "mem_gating_filter_out"},
    {"QFXBusExclusiveSquasher", "qfxbus_s", "qfxbus_m"},
    {"QFXBusExclusiveMonitor", "qfxbus_s", "qfxbus_m"},
    {"TarnSS_MemoryProtectionController", "qfxbus_s", "qfxbus_m"},
    {"TarnSS_AccessControlGate", "qfxbus_s", "qfxbus_m"},
    {"TarnSS_PeripheralProtectionController", "qfxbus_s", "qfxbus_m"},
};

// The filter's answer for "no port"; also used below for a router whose control port has no link.
constexpr uint32_t kNoRoute = 0xFFFFFFFFu;
// Filters are asked by 4 KiB page: 0x10801234 becomes 0x10801000.
constexpr uint64_t kPageMask = ~uint64_t{0xFFF};

// The base name and the "[element]" suffix (empty for a single port).
std::pair<std::string, std::string> splitElement(const std::string& name) {
    // "qfxbus_s[3]" gives "qfxbus_s" and "[3]".
    const size_t bracket = name.find('[');
    if (bracket == std::string::npos) return {name, ""};
    return {name.substr(0, bracket), name.substr(bracket)};
}

}  // namespace

std::string portName(const gen::WiringEnd& end, uint32_t run) {
    // The element depends on the run when the end is looped: one that starts at 224 names element
    // 226 in run 2.
    const int32_t element = end.elementAt(run);
    return element == gen::kWholePort ? end.port
                                      : std::string(end.port) + "[" + std::to_string(element) + "]";
}

// The rows are kept as a pointer and a count, so the table must outlive the resolver.
MapResolver::MapResolver(const gen::WiringRow* rows, size_t count,
                         std::function<std::string(const std::string&)> typeOf, FilterAnswer filterAnswer)
    : rows_(rows), count_(count), typeOf_(std::move(typeOf)), filterAnswer_(std::move(filterAnswer)) {}

// Returns the first match in table order, even when the source has several links. `to` is left
// untouched when there is none.
bool MapResolver::linkedFrom(const Port& from, Port& to) const {
    for (size_t r = 0; r < count_; ++r) {
        const gen::WiringRow& row = rows_[r];
        // Window rows aren't links from a port; step evaluates them when the access is at their
        // decoder.
        if (row.isWindow() || (row.from.isOwn() ? "" : row.from.instance) != from.instance) continue;
        for (uint32_t run = 0; run < row.runs; ++run) {
            if (portName(row.from, run) != from.name) continue;
            to = {row.to.isOwn() ? "" : row.to.instance, portName(row.to, run)};
            return true;
        }
    }
    return false;
}

Resolution MapResolver::resolve(const std::string& ownInput, uint64_t address) const {
    return resolveFrom("", ownInput, address);
}

Resolution MapResolver::resolveFrom(const std::string& instance, const std::string& masterPort,
                                    uint64_t address) const {
    Resolution result;
    Port port;
    if (!linkedFrom({instance, masterPort}, port)) {
        // Nothing is linked to the starting port, so the result has no path.
        result.end = "unbound " + (instance.empty() ? masterPort : instance + "." + masterPort);
        return result;
    }
    // All the work is in the condition: step updates `port` and `address` in place. Nothing limits
    // the number of rounds, so the rows must not lead back in a circle.
    while (step(port, address, result)) {
    }
    return result;
}

bool MapResolver::step(Port& port, uint64_t& address, Resolution& result) const {
    // The access has left through one of the composite's own ports, which is named as the end but
    // not added to the path.
    if (port.instance.empty()) {
        result.end = port.name;
        result.address = address;
        return false;
    }
    const std::string here = port.instance + "." + port.name;
    result.path.push_back(here);
    const std::string type = typeOf_(port.instance);
    Port out{port.instance, ""};
    if (type == "BusDecoder" && port.name == "qfxbus_s") {
        const gen::WiringRow* newest = nullptr;
        // The loop goes on after a hit, so the last window that contains the address wins. With
        // the top's rows, 0x10800000 lies in the board's window and in a later one to cpu0, and
        // goes to cpu0.
        for (size_t r = 0; r < count_; ++r) {
            const gen::WiringWindow& w = rows_[r].window;
            if (rows_[r].isWindow() && port.instance == w.decoder && w.low <= address && address <= w.high)
                newest = &rows_[r];
        }
        if (newest == nullptr) {
            result.end = "aborted by " + port.instance;
            return false;
        }
        const gen::WiringWindow& w = newest->window;
        // The offset into the window wraps at the size of the target. A 64 KiB window at
        // 0x40000000 onto the target 0 to 0xFFF sends 0x40001234 to 0x234.
        address = w.targetLow + (address - w.low) % (w.targetHigh - w.targetLow + 1);
        port = {newest->to.isOwn() ? "" : newest->to.instance, portName(newest->to, 0)};
        return true;
    }
    if (type == "QFXBusRouter" && port.name == "qfxbus_s") {
        Port filter;
        // The router's control link leads to the filter port whose name is passed on. The mask
        // applies to the question alone; the access keeps its full address.
        const uint32_t answer = linkedFrom({port.instance, "control"}, filter)
                                    ? filterAnswer_(filter.name, address & kPageMask)
                                    : kNoRoute;
        if (answer == kNoRoute) {
            result.end = "aborted by " + port.instance;
            return false;
        }
        // The answer is the index of the master port: 2 leaves by "qfxbus_m[2]".
        out.name = "qfxbus_m[" + std::to_string(answer) + "]";
    } else {
        const auto [base, element] = splitElement(port.name);
        for (const PassThrough& pass : kPassThroughs) {
            // The suffix is carried over, so an access entering at "qfxbus_s[3]" leaves at
            // "qfxbus_m[3]".
            if (type == pass.type && base == pass.input) out.name = pass.output + element;
        }
        // No entry matched, so this port belongs to a final slave and the access ends here.
        if (out.name.empty()) {
            result.end = here;
            result.address = address;
            return false;
        }
    }
    // On success this writes the next component's slave port into `port` for the following step.
    // When the output has no link, the result keeps the address reached so far, whereas the aborts
    // above set none.
    if (!linkedFrom(out, port)) {
        result.end = "unbound " + out.instance + "." + out.name;
        result.address = address;
        return false;
    }
    return true;
}

}  // namespace wiring_test
