/*
 * Edits a node's two link lists for the bus map. The add operations judge a link by its current
 * ends, so these must be set beforehand; removal goes by pointer and still works after an end has
 * changed.
 */
#include "bus/topology/bus_link.h"

#include <algorithm>

namespace qfx {

namespace {

// Drops only the pointer, as the bus map owns the link; a link that is not listed changes nothing.
void eraseLink(std::vector<BusLink*>& list, const BusLink* link) {
    list.erase(std::remove(list.begin(), list.end(), link), list.end());
}

}  // namespace

void BusNodeLinks::addDownstream(BusLink* link) {
    if (link->to != owner && !hasDownstreamTo(link->to)) downstream.push_back(link);
}

void BusNodeLinks::addUpstream(BusLink* link) {
    if (link->from != owner && !hasUpstreamFrom(link->from)) upstream.push_back(link);
}

void BusNodeLinks::removeDownstream(const BusLink* link) {
    eraseLink(downstream, link);
}

void BusNodeLinks::removeUpstream(const BusLink* link) {
    eraseLink(upstream, link);
}

bool BusNodeLinks::hasDownstreamTo(const BusNode* to) const {
    return std::any_of(downstream.begin(), downstream.end(), [to](const BusLink* l) { return l->to == to; });
}

bool BusNodeLinks::hasUpstreamFrom(const BusNode* from) const {
    return std::any_of(upstream.begin(), upstream.end(),
                       [from](const BusLink* l) { return l->from == from; });
}

}  // namespace qfx
