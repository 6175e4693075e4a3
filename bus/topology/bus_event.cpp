/*
 * Dispatches bus events to the registered handlers, then does what the bus map itself owes to the
 * kind. report applies denials first, offers the event next and acts last. The discovery kinds
 * call report again for their steps, so each step passes the same denial check and the same
 * handlers.
 */
#include "bus/topology/bus_event.h"

#include <algorithm>
#include <cstdio>

#include "bus/topology/bus_map.h"
#include "bus/topology/bus_process_objects.h"
#include "runtime/locks.h"

namespace qfx {

namespace {

constexpr const char* kDeniedExitText = "Simulation exit has been requested, but has been denied\n";

bool isDenied(const BusMapSingleton& map, BusEvent kind) {
    return map.deniedEvents.count(static_cast<int32_t>(kind)) != 0;
}

// Texts that the first accepting handler takes over.
bool stopsAtFirstAcceptance(BusEvent kind) {
    return kind == BusEvent::ExitRequest || kind == BusEvent::Error || kind == BusEvent::Warning;
}

// Offers the event to the handlers in registration order; true when one
// accepted. Indexing keeps the walk valid while handlers come and go.
bool offerToHandlers(const BusMapSingleton& map, BusEvent kind, const char* text) {
    const bool firstAcceptanceEnds = stopsAtFirstAcceptance(kind);
    bool accepted = false;
    for (std::size_t i = 0; i < map.handlers.size(); ++i) {
        if (!map.handlers[i]->handleEvent(kind, text)) continue;
        accepted = true;
        if (firstAcceptanceEnds) break;
    }
    return accepted;
}

}  // namespace

BusNode::Handler::Handler() {
    BusMapSingleton::instance().handlers.push_back(this);
}

// The handler may already be gone from the list, since resetForTests empties it, so a failed
// search is accepted.
BusNode::Handler::~Handler() {
    auto& handlers = BusMapSingleton::instance().handlers;
    const auto found = std::find(handlers.begin(), handlers.end(), this);
    if (found != handlers.end()) handlers.erase(found);
}

void BusMapSingleton::report(BusEvent kind, const char* text) {
    BusMapSingleton& map = instance();
    if (text == nullptr) text = "";
    if (isDenied(map, kind)) {
        // A denied exit becomes a warning, which can be denied in turn. Every other denied kind
        // ends here, before handlers and built-in effects, so denying Discovered also skips
        // finalise.
        if (kind != BusEvent::ExitRequest) return;
        kind = BusEvent::Warning;
        text = kDeniedExitText;
        if (isDenied(map, kind)) return;
    }
    const bool accepted = offerToHandlers(map, kind, text);
    switch (kind) {
        case BusEvent::Warning:
            if (!accepted) std::fprintf(stderr, "WARNING: %s", text);
            break;
        case BusEvent::Error:
            if (!accepted) std::fprintf(stderr, "ERROR: %s", text);
            break;
        case BusEvent::Discovered:
            // The handlers have seen Discovered by now; RunDiscovery reports Finalised only after
            // this returns, so its receivers find the map cleaned up.
            finalise();
            break;
        case BusEvent::RunDiscovery:
            report(BusEvent::Discover, nullptr);
            report(BusEvent::Discovered, nullptr);
            report(BusEvent::Finalised, nullptr);
            break;
        case BusEvent::RunDiscoveryOnce:
            if (map.discoveryStarted) break;
            // Set before the walks start, so that a RunDiscoveryOnce raised by a handler during
            // discovery does not start another.
            map.discoveryStarted = true;
            report(BusEvent::RunDiscovery, nullptr);
            break;
        default:
            break;
    }
}

void BusMapSingleton::denyEvent(BusEvent kind) {
    instance().deniedEvents.insert(static_cast<int32_t>(kind));
}

void BusMapSingleton::startBusDiscoveryOnce() {
    // Held until the whole discovery is over, so another thread calling here waits for it to
    // finish.
    NamedLockGuard lock(busDiscoveryMutex(), "");
    report(BusEvent::RunDiscoveryOnce, nullptr);
}

}  // namespace qfx
