#include "bus/interconnect/discovery_walk.h"

#include <algorithm>

namespace qfx {

namespace {

// The walk of the outermost decoder on the call path, if any. Discovery runs
// on the simulation thread only. Another copy of this library keeps its own:
// a walk that crosses into its decoders opens a walk there too, which only
// lets those decoders pass the visitor on once more.
DiscoveryWalk* openWalk = nullptr;

}  // namespace

DiscoveryWalk::Step::Step(const BusDecoder& decoder, const DVM::DownstreamVisitor* visitor)
    : decoder_(decoder) {
    if (openWalk == nullptr) {
        opened_.reset(new DiscoveryWalk(visitor));
        openWalk = opened_.get();
    }
    if (openWalk->visitor_ != visitor) return;
    walk_ = openWalk;
    outer_ = walk_->innermost_;
    walk_->innermost_ = this;
    ++walk_->steps_;
}

DiscoveryWalk::Step::~Step() {
    if (walk_ != nullptr) walk_->innermost_ = outer_;
    if (opened_) openWalk = nullptr;
}

bool DiscoveryWalk::Step::walkedBefore() const {
    if (walk_ == nullptr) return false;
    const auto& passed = walk_->passed_;
    return std::find(passed.begin(), passed.end(), &decoder_) != passed.end();
}

void DiscoveryWalk::Step::finish() {
    if (walk_ == nullptr) return;
    if (!reachedOthers_) {
        walk_->passed_.push_back(&decoder_);
    } else if (outer_ != nullptr) {
        outer_->reachedOthers_ = true;
    }
}

}  // namespace qfx
