// The port listing of loom::dbgPrintPortsOn.
#include <iomanip>
#include <set>

#include "framework/component/component.h"

namespace loom {
namespace {

constexpr uint32_t kMaxGroupedIndex = 4096;
constexpr int kNameWidth = 40;

struct ArrayElement {
    std::string head;  // the array name and "["
    uint32_t index;
};

// "name[index]" with a decimal index below 4096, '[' neither first nor last.
bool parseArrayElement(const std::string& name, ArrayElement& element) {
    const size_t open = name.find('[');
    if (open == std::string::npos || open == 0 || open + 1 >= name.size() || name.back() != ']') return false;
    // For "data[12]" open is 4 and the size 8, so two characters are taken, "12".
    const std::string digits = name.substr(open + 1, name.size() - open - 2);
    // The limit of four digits keeps stoul from throwing on a huge number; 9999 still passes here
    // and is turned down by the index limit.
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const uint32_t index = static_cast<uint32_t>(std::stoul(digits));
    if (index >= kMaxGroupedIndex) return false;
    element = {name.substr(0, open + 1), index};
    return true;
}

// Highest first: runs of consecutive indices as "high-low", joined by ", ".
std::string indexList(const std::set<uint32_t>& indices) {
    std::string list;
    // The inner loop moves the iterator past the run, so this header has no step. Indices 0, 1, 2
    // and 5 give "5, 2-0".
    for (auto it = indices.rbegin(); it != indices.rend();) {
        const uint32_t high = *it;
        uint32_t low = high;
        for (++it; it != indices.rend() && *it + 1 == low; ++it) low = *it;
        if (!list.empty()) list += ", ";
        list += std::to_string(high);
        if (low != high) list += "-" + std::to_string(low);
    }
    return list;
}

// Joins successive elements of one array with the same protocol into a single line. A group is
// held back until a different port arrives, so the caller must call closeGroup after the last add.
class PortLines {
public:
    explicit PortLines(std::ostream& os) : os_(os) {}

    void add(const std::string& name, const std::string& protocol) {
        ArrayElement element;
        if (!parseArrayElement(name, element)) {
            // The held group goes out first, so that the lines keep the order of the ports.
            closeGroup();
            line(name, protocol);
            return;
        }
        if (!indices_.empty() && (element.head != head_ || protocol != protocol_)) closeGroup();
        head_ = element.head;
        protocol_ = protocol;
        // The set sorts the indices, so the elements of a group may arrive in any order.
        indices_.insert(element.index);
    }

    void closeGroup() {
        if (indices_.empty()) return;
        // The head already ends in "[", so "data[" with indices 0 to 3 is written as "data[3-0]".
        line(head_ + indexList(indices_) + "]", protocol_);
        indices_.clear();
    }

private:
    void line(const std::string& name, const std::string& protocol) {
        // The width holds for the name alone and must be set for each line; a longer name is
        // written in full.
        os_ << "    " << std::setw(kNameWidth) << name << " : " << protocol << std::endl;
    }

    std::ostream& os_;
    std::string head_;
    std::string protocol_;
    std::set<uint32_t> indices_;
};

}  // namespace

void dbgPrintPortsOn(ComponentBase* component, std::ostream& os) {
    Component::internal_t::master_port_t asking;
    // A null component skips the connection and is left to the unbound test below.
    if (component) asking.connectTo(component->findPort(kExtraControlPortName));
    os << "Ports:-" << std::endl;
    if (asking.getPortMap.isUnbound()) {
        os << "    <unable to fetch ports>" << std::endl;
        return;
    }
    const PortMap* ports = asking.getPortMap();
    if (!ports) {
        os << "    <no enumerable ports>" << std::endl;
        return;
    }
    PortLines lines(os);
    for (const auto& [name, port] : *ports) lines.add(name, port->getProtocolName());
    // Without this call, a map that ends in an array element would lose its last group.
    lines.closeGroup();
}

}  // namespace loom
