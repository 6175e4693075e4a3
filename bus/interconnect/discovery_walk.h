// One DVM discovery walk through the bus decoders. Mappings of several
// decoders often lead to the same decoder further down (aliased ranges, the
// secure and non-secure views of one bus), so a walk reaches that decoder
// and everything below it again and again. Each pass after the first hands
// the same visitor, in the same discovery step, to the same nodes, which the
// visitors record once per port and id: a walk lets each decoder pass the
// visitor on once.
//
// Only a decoder whose pass reached nothing but decoders is left out when
// reached again: one that reached anything else (a node that answers the
// visitor, and may trace each time it does), or a decoder that did, passes
// the visitor on at every arrival, as without the walk. What a mapping
// forwards the visitor through on its way to a decoder (the bus's
// pass-through bindings) does nothing else, and counts as that decoder.
//
// The outermost decoder that a visitor reaches opens the walk and closes it
// when it returns, so every walk sees the wiring as it is then. A decoder is
// counted as passed only once it has returned: one reached again while it is
// still passing the visitor on (wiring that loops back into it) passes it on
// again, and the loop fails as it would without the walk.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "bus/dvm/dvm_fwd.h"

namespace qfx {

class BusDecoder;

class DiscoveryWalk {
public:
    // One decoder's part in the walk, for the length of its discovery call.
    class Step {
    public:
        Step(const BusDecoder& decoder, const DVM::DownstreamVisitor* visitor);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

        // The decoder has passed this walk's visitor on already, and reached
        // only decoders then.
        bool walkedBefore() const;
        // Passes the visitor on through one mapping: call() hands it to
        // what the mapping leads to. What takes no step of the walk is
        // something other than a decoder of it.
        template <class Call>
        void passOn(Call&& call) {
            const size_t before = walk_ != nullptr ? walk_->steps_ : 0;
            call();
            if (walk_ != nullptr && walk_->steps_ == before) reachedOthers_ = true;
        }
        // The decoder has passed the visitor on to every mapping.
        void finish();

    private:
        const BusDecoder& decoder_;
        // The open walk when the step takes part in it; a call with another
        // visitor inside a walk passes it on without taking part.
        DiscoveryWalk* walk_ = nullptr;
        // The step that passed the visitor to this decoder, if any.
        Step* outer_ = nullptr;
        bool reachedOthers_ = false;
        // The walk this step opened, as the outermost one.
        std::unique_ptr<DiscoveryWalk> opened_;
    };

private:
    explicit DiscoveryWalk(const DVM::DownstreamVisitor* visitor) : visitor_(visitor) {}

    const DVM::DownstreamVisitor* visitor_;
    // Decoders that passed the visitor on and reached only decoders.
    std::vector<const BusDecoder*> passed_;
    // The step of the decoder passing the visitor on now.
    Step* innermost_ = nullptr;
    // Steps taken, by decoders passed before as well.
    size_t steps_ = 0;
};

}  // namespace qfx
