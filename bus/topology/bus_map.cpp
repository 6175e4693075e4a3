/*
 * Creates the links of the discovery walk, enters them in their end nodes' lists, and tidies the
 * map afterwards. finalise drops unlinked nodes and merges nodes of one name by moving link ends.
 * Nodes and links refer to each other by plain pointers, so a link's ends and the lists that hold
 * it have to change together.
 */
#include "bus/topology/bus_map.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace qfx {

namespace {

template <typename Predicate>
void removeNodesIf(std::vector<BusNode*>& nodes, Predicate predicate) {
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), predicate), nodes.end());
}

}  // namespace

BusLink& BusMapSingleton::createLink(BusNode* from, uint8_t ace) {
    auto& links = instance().links;
    // Each link is allocated on its own, so the returned reference stays valid when the vector
    // grows.
    links.push_back(std::make_unique<BusLink>());
    BusLink& link = *links.back();
    link.from = from;
    link.ace = ace;
    return link;
}

void BusMapSingleton::recordLink(BusLink& link) {
    if (link.from != nullptr) link.from->links_->addDownstream(&link);
    if (link.to != nullptr) link.to->links_->addUpstream(&link);
}

void BusMapSingleton::finalise() {
    BusMapSingleton& map = instance();
    // Pruning comes first, so that an unlinked node cannot be the one that takes over a name.
    map.pruneUnlinked();
    map.mergeSameNamed(BusNodeKind::Cache);
    map.mergeSameNamed(BusNodeKind::Bridge);
}

void BusMapSingleton::pruneUnlinked() {
    std::unordered_set<const BusNode*> linked;
    for (const BusNode* node : nodes) {
        for (const BusLink* link : node->links_->downstream) {
            // A link without a to-node does not count as a connection and keeps no node in the
            // list.
            if (link->to == nullptr) continue;
            linked.insert(node);
            linked.insert(link->to);
        }
    }
    removeNodesIf(nodes, [&linked](const BusNode* n) { return linked.count(n) == 0; });
}

void BusMapSingleton::mergeSameNamed(BusNodeKind kind) {
    std::unordered_set<const BusNode*> mergedAway;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        BusNode& target = *nodes[i];
        // A node merged away must not become a target: with caches of one name at 1 and 4, 1 takes
        // over the links of 4, which would otherwise take them back.
        if (target.kind() != kind || mergedAway.count(&target) != 0) continue;
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            BusNode& other = *nodes[j];
            if (j == i || std::strcmp(other.getName(), target.getName()) != 0) continue;
            mergedAway.insert(&other);
            redirectLinks(other, target);
        }
    }
    removeNodesIf(nodes, [&mergedAway](const BusNode* n) { return mergedAway.count(n) != 0; });
}

void BusMapSingleton::redirectLinks(BusNode& merged, BusNode& target) {
    for (const auto& owned : links) {
        BusLink* link = owned.get();
        if (link->to == &merged) {
            merged.links_->removeUpstream(link);
            link->to = &target;
            if (link->from != nullptr) {
                // Removal must come before the add: link->to is already the target, so
                // addDownstream would find this very link listed and refuse it, and the removal
                // would then lose it. If the from-node is the target itself, the add drops the
                // link as one back to its owner.
                link->from->links_->removeDownstream(link);
                link->from->links_->addDownstream(link);
            }
            target.links_->addUpstream(link);
        }
        // Not an else, because a link from the merged node to itself needs both ends moved.
        if (link->from == &merged) {
            merged.links_->removeDownstream(link);
            link->from = &target;
            if (link->to != nullptr) {
                link->to->links_->removeUpstream(link);
                link->to->links_->addUpstream(link);
            }
            target.links_->addDownstream(link);
        }
    }
}

void BusMapSingleton::resetForTests() {
    BusMapSingleton& map = instance();
    // Their destructors still edit the lists below.
    map.ownedNodes.clear();
    map.nodes.clear();
    map.links.clear();
    map.discoveryStack.clear();
    map.expectClaim = false;
    map.handlers.clear();
    map.discoveryStarted = false;
    map.deniedEvents.clear();
}

}  // namespace qfx
