#include "opal/msg/opal_request_origin.h"

#include <atomic>

#include "runtime/process_singleton.h"

namespace opal {
namespace r0main {

namespace {

using SlotOfThread = const OpalRequestOrigin*& (*)();

// This copy's slot of the calling thread.
const OpalRequestOrigin*& ownSlot() {
    static thread_local const OpalRequestOrigin* serving = nullptr;
    return serving;
}

// Which copy's slots every copy uses: the first to ask.
struct SharedSlots {
    std::atomic<SlotOfThread> first{nullptr};
};

SlotOfThread slotsOfTheProcess() {
    static ProcessSingleton::Pointer<SharedSlots> shared("opal.ServingSlots");
    SlotOfThread first = nullptr;
    return shared->first.compare_exchange_strong(first, &ownSlot) ? &ownSlot : first;
}

}  // namespace

const OpalRequestOrigin*& OpalServing::slot() {
    static const SlotOfThread chosen = slotsOfTheProcess();
    // The copy whose slots the process uses reaches its own without a call.
    return chosen == &ownSlot ? ownSlot() : chosen();
}

}  // namespace r0main
}  // namespace opal
