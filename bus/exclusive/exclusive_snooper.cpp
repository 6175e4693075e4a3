/*
 * Keeps track of the write channels that a master has open to watched pages, so that direct access
 * can be withdrawn from them later. Channels are filed by the first address of their downstream
 * range, and the Snooper observes each one to keep that filing current when it is remapped or
 * invalidated.
 */
#include "bus/exclusive/exclusive_snooper.h"

namespace qfx {

// Files the channel with the owning Snooper, so that revokeRange can still reach it.
void ExclusiveMonitor::Impl::NonExclSnooper::detachChannel(Channel<AccessWrite>* channel) {
    owner_.recordChannel(channel);
}

// Channels hold a plain pointer to this observer, so it must leave each filed channel before it
// goes.
ExclusiveMonitor::Impl::Snooper::~Snooper() {
    for (auto& page : pages_)
        page.second->forEach([&](WriteChannel* channel) { channel->removeObserver(this); });
}

void ExclusiveMonitor::Impl::Snooper::recordChannel(WriteChannel* channel) {
    file(channel);
    channel->addObserver(this);
}

void ExclusiveMonitor::Impl::Snooper::file(WriteChannel* channel) {
    // The first channel of a page creates the map slot with a null pointer, filled on the next
    // line.
    std::unique_ptr<PageEntry>& entry = pages_[channel->downstream.first];
    if (!entry) entry = std::make_unique<PageEntry>();
    entry->push_back(channel);
}

// An unknown page is ignored. A page whose last channel goes keeps its empty entry for reuse.
void ExclusiveMonitor::Impl::Snooper::forget(WriteChannel* channel, uint64_t downstreamFirst) {
    const auto found = pages_.find(downstreamFirst);
    if (found != pages_.end()) found->second->removeFirst(channel);
}

void ExclusiveMonitor::Impl::Snooper::channelInvalidated(WriteChannel* channel) {
    forget(channel, channel->downstream.first);
}

void ExclusiveMonitor::Impl::Snooper::channelRemapped(WriteChannel* channel, uint64_t, uint64_t,
                                                      uint64_t oldDownstreamFirst,
                                                      uint64_t oldDownstreamLast) {
    if (channel->downstream == AddressRange{oldDownstreamFirst, oldDownstreamLast}) return;
    // The Snooper stays on the channel's observer list: leaving and joining
    // it again while the channel walks that list would bring this call back.
    forget(channel, oldDownstreamFirst);
    file(channel);
}

void ExclusiveMonitor::Impl::Snooper::revokeRange(uint64_t page, uint64_t first, uint64_t last) {
    const auto found = pages_.find(page);
    if (found == pages_.end()) return;
    found->second->forEach([&](WriteChannel* channel) { channel->revokeDirectAccess(first, last); });
}

// Uses find rather than indexing, so that asking about an unknown page adds no entry.
std::size_t ExclusiveMonitor::Impl::Snooper::channelsUnder(uint64_t page) const {
    const auto found = pages_.find(page);
    return found == pages_.end() ? 0 : found->second->size();
}

}  // namespace qfx
