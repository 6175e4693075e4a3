/*
 * Keeps the process-wide bus map in step with the lifetimes of its nodes and handles their names.
 * The map holds plain pointers, so a dying node clears its end of each link, has the neighbour at
 * the other end forget that link, and then leaves the node list.
 */
#include "bus/topology/bus_node.h"

#include <algorithm>

#include "bus/topology/bus_map.h"

namespace qfx {

BusNode::BusNode() : links_(std::make_unique<BusNodeLinks>(this)) {
    BusMapSingleton::instance().nodes.push_back(this);
}

BusNode::~BusNode() {
    BusMapSingleton& map = BusMapSingleton::instance();
    for (const auto& link : map.links) {
        if (link->to == this) {
            links_->removeUpstream(link.get());
            link->to = nullptr;
            if (link->from != nullptr) link->from->links_->removeDownstream(link.get());
        }
        if (link->from == this) {
            links_->removeDownstream(link.get());
            link->from = nullptr;
            if (link->to != nullptr) link->to->links_->removeUpstream(link.get());
        }
    }
    map.nodes.erase(std::remove(map.nodes.begin(), map.nodes.end(), this), map.nodes.end());
}

void BusNode::print(std::ostream&) const {}

void BusNode::setName(const char* text, bool cut) {
    // The first name given stays; a node whose visit count is not zero is left unnamed.
    if (hasName() || links_->visits != 0) return;
    name_ = text;
    const auto dot = name_.rfind('.');
    // With `cut`, "top.cpu.port" becomes "top.cpu"; a text without a dot is kept whole.
    if (cut && dot != std::string::npos) name_.erase(dot);
}

const char* BusNode::getShortName() const {
    const auto dot = name_.rfind('.');
    return dot == std::string::npos ? name_.c_str() : name_.c_str() + dot + 1;
}

}  // namespace qfx
