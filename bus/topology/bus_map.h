// The bus map: every bus node of the process, every link that discovery
// found, and the state of the discovery walk and of the bus event channel.
// One map serves every copy of the code in the process (see
// bus_process_objects.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "bus/topology/bus_link.h"
#include "bus/topology/bus_node.h"

namespace qfx {

// The kinds of bus event, defined with the event channel.
enum class BusEvent : int32_t;

class BusMapSingleton {
public:
    // The process's map: the cached one, else the one registered under
    // kBusMapSingletonKey, else a new empty map registered here.
    static BusMapSingleton& instance();

    static std::size_t numNodes() { return instance().nodes.size(); }
    static BusNode* node(std::size_t index) { return instance().nodes[index]; }

    // Cleans the map up after discovery: drops unlinked nodes from the list,
    // then lets the first cache node and the first bridge node of each name
    // take over the links of the other nodes of that name.
    static void finalise();

    // A new link from `from` to no node over the whole address space,
    // appended to the link list.
    static BusLink& createLink(BusNode* from, uint8_t ace);
    // Lists `link` downstream of its from-node and upstream of its to-node,
    // keeping the lists' invariants.
    static void recordLink(BusLink& link);

    // The bus event channel and the discovery run, implemented with them.
    static void report(BusEvent kind, const char* text);
    static void denyEvent(BusEvent kind);
    static void startBusDiscoveryOnce();

    // For tests only: destroys the plain nodes discovery made and empties
    // every list, as for a process that has not discovered its bus yet.
    // Every other node and every handler must be gone.
    static void resetForTests();

    // Every constructed node until it is destroyed (or finalise drops it).
    std::vector<BusNode*> nodes;
    // Every link ever created, in creation order.
    std::vector<std::unique_ptr<BusLink>> links;
    // The plain nodes that discovery made; they live until the process ends.
    std::vector<std::unique_ptr<BusNode>> ownedNodes;
    // The pending discovery steps, innermost last.
    std::vector<BusLink*> discoveryStack;
    // Whether the step on top of the stack still waits for a node to claim it.
    bool expectClaim = false;
    // In registration order.
    std::vector<BusNode::Handler*> handlers;
    bool discoveryStarted = false;
    std::set<int32_t> deniedEvents;

private:
    void pruneUnlinked();
    void mergeSameNamed(BusNodeKind kind);
    // Makes `target` the end of every link at `merged`, keeping each list's
    // invariants.
    void redirectLinks(BusNode& merged, BusNode& target);
};

}  // namespace qfx
