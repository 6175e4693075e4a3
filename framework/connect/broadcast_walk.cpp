#include "framework/connect/broadcast_walk.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace loom {

namespace {

using BehaviourPart = BindingList BehaviourList::*;
constexpr BehaviourPart kParts[] = {&BehaviourList::callId, &BehaviourList::normal};
constexpr size_t kPartCount = sizeof kParts / sizeof kParts[0];

}  // namespace

struct BroadcastWalk::Copy {
    // Where an entry came from: a connector's registry and the slot there.
    // Cleared when the entry is blanked.
    struct Origin {
        const ConnectorBase* owner = nullptr;
        const BindingList* registry = nullptr;
        uint32_t slot = 0;
    };

    BehaviourList list;
    // The origin of each entry of each part of `list`, in kParts' order.
    std::vector<Origin> origins[kPartCount];

    void add(const ConnectorBase& owner, const BehaviourList& registered) {
        owner.copied_ = true;
        for (size_t p = 0; p < kPartCount; ++p) {
            const BindingList& registry = registered.*kParts[p];
            (list.*kParts[p]).append(registry);
            for (uint32_t slot = 0; slot < registry.size(); ++slot)
                origins[p].push_back(Origin{&owner, &registry, slot});
        }
    }

    // Blanks each entry whose origin `blanked` selects (which may also move
    // an origin it keeps).
    template <class Blanked>
    void blankWhere(Blanked blanked) {
        for (size_t p = 0; p < kPartCount; ++p) {
            Binding* entries = (list.*kParts[p]).data();
            for (size_t i = 0; i < origins[p].size(); ++i) {
                if (!blanked(origins[p][i])) continue;
                entries[i] = Binding{};
                origins[p][i] = Origin{};
            }
        }
    }
};

// The walked list is still what its connectors' registries made it: every
// change before now made a copy for each walk then in flight. The copy is
// made again from those registries, in the list's order, so that each entry
// knows its origin.
void BroadcastWalk::takeCopy() {
    auto copy = std::make_unique<Copy>();
    if (list_ == &caller_->defaults()) {
        copy->add(*caller_, caller_->defaults());
    } else {
        std::vector<const ConnectorBase*> sources;
        caller_->appendSources(sources);
        for (const ConnectorBase* source : sources) copy->add(*source, source->ownBindings());
    }
    caller_->copied_ = true;
    list_ = &copy->list;
    copy_ = copy.release();
}

void BroadcastWalk::dropCopy() {
    delete copy_;
}

void BroadcastWalk::copyShared() {
    for (BroadcastWalk* walk = inFlight_; walk != nullptr && walk->copy_ == nullptr; walk = walk->older_)
        walk->takeCopy();
}

void BroadcastWalk::blankSlot(const BindingList& registry, size_t slot) {
    for (BroadcastWalk* walk = inFlight_; walk != nullptr; walk = walk->older_) {
        if (walk->copy_ == nullptr) continue;
        walk->copy_->blankWhere([&](Copy::Origin& origin) {
            if (origin.registry != &registry || origin.slot < slot) return false;
            if (origin.slot == slot) return true;
            --origin.slot;
            return false;
        });
    }
}

// A connector goes only after every walk in flight took its copy (its link
// layer unlinks it first), and each copy marked its caller and sources: an
// unmarked connector is in no walk.
void BroadcastWalk::forget(const ConnectorBase& connector) {
    if (!connector.copied_) return;
    for (BroadcastWalk* walk = inFlight_; walk != nullptr; walk = walk->older_) {
        if (walk->caller_ == &connector) walk->caller_ = nullptr;
        if (walk->copy_ != nullptr)
            walk->copy_->blankWhere([&](const Copy::Origin& origin) { return origin.owner == &connector; });
    }
}

}  // namespace loom
