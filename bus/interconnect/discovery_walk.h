// One DVM discovery walk through the bus decoders. Mappings of several
// decoders often lead to the same decoder further down (aliased ranges, the
// secure and non-secure views of one bus), so a walk reaches that decoder
// and everything below it again and again. Each pass after the first hands
// the same visitor, in the same discovery step, to the same nodes, which the
// visitors record once per port and id: a walk lets each decoder pass the
// visitor on once.
//
// The outermost decoder that a visitor reaches opens the walk and closes it
// when it returns, so every walk sees the wiring as it is then. A decoder is
// counted as passed only once it has returned: one reached again while it is
// still passing the visitor on (wiring that loops back into it) passes it on
// again, and the loop fails as it would without the walk.
#pragma once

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

        // The decoder has passed this walk's visitor on already.
        bool walkedBefore() const;
        // The decoder has passed the visitor on to every mapping.
        void finish();

    private:
        const BusDecoder& decoder_;
        // The open walk when the step takes part in it; a call with another
        // visitor inside a walk passes it on without taking part.
        DiscoveryWalk* walk_ = nullptr;
        // The walk this step opened, as the outermost one.
        std::unique_ptr<DiscoveryWalk> opened_;
    };

private:
    explicit DiscoveryWalk(const DVM::DownstreamVisitor* visitor) : visitor_(visitor) {}

    const DVM::DownstreamVisitor* visitor_;
    std::vector<const BusDecoder*> passed_;
};

}  // namespace qfx
