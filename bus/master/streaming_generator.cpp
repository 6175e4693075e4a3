/*
 * Streams one window of memory as host pointers, using a linked list of prefetch regions in
 * address order. setWindow sets the range, seek finds or makes the region holding the start, and
 * getData hands out bytes from there, moving to the next region when one is used up. first_ owns
 * the chain and current_ only points into it. Changing the window, attributes or write option
 * drops the chain, after which seek must run again before getData can deliver.
 */
#include "bus/master/streaming_generator.h"

#include <algorithm>

namespace qfx {

StreamingTransactionGenerator* StreamingTransactionGeneratorFactory::createStreamingTransactionGenerator() {
    auto* generator = new StreamingTransactionGeneratorImpl(*this, channelBusMaster);
    remember(generator);
    return generator;
}

StreamingTransactionGeneratorImpl::StreamingTransactionGeneratorImpl(Factory& factory, ChannelBusMaster& bus)
    : factory_(&factory), bus_(&bus) {}

StreamingTransactionGeneratorImpl::~StreamingTransactionGeneratorImpl() {
    factory_->forget(this);
    // Regions were constructed with a reference to this generator, so they go while it is still
    // whole.
    dropRegions();
}

// Region by region, so that a long list does not recurse.
void StreamingTransactionGeneratorImpl::dropRegions() {
    std::unique_ptr<PrefetchRegion> region = std::move(first_);
    while (region) region = std::move(region->next);
    current_ = nullptr;
    continuing_ = 0;
}

void StreamingTransactionGeneratorImpl::setWindow(uint64_t base, uint64_t size) {
    const uint64_t length = window_.empty() ? 0 : window_.last - window_.first + 1;
    if (base == window_.first && size == length) return;
    dropRegions();
    const uint64_t last = base + (size - 1);
    // The size test is needed besides the wrap test: base 0 with size 0 gives the highest address
    // as last, which is not below base.
    window_ = size == 0 || last < base ? AddressRange{1, 0} : AddressRange{base, last};
}

void StreamingTransactionGeneratorImpl::setAttributes(const TransactionAttributes& attributes) {
    attributes_ = attributes;
    dropRegions();
}

void StreamingTransactionGeneratorImpl::setReadOnly(bool readOnly) {
    writeToo_ = !readOnly;
    dropRegions();
}

void StreamingTransactionGeneratorImpl::seek(uint64_t address) {
    if (!window_.contains(address)) {
        current_ = nullptr;
        return;
    }
    if (current_ != nullptr && continuing_) current_->releaseBuffer();
    if (!first_) {
        first_ = std::make_unique<PrefetchRegion>(*this, window_.first, window_.last);
    } else if (address < first_->first) {
        // The new head fills the gap before the list: with a window from 0 and a head at 0x4000 it
        // spans 0 to 0x3FFF.
        auto head = std::make_unique<PrefetchRegion>(*this, window_.first, first_->first - 1);
        head->next = std::move(first_);
        first_ = std::move(head);
    }
    position_ = address;
    continuing_ = 0;
    PrefetchRegion* region = first_.get();
    while (region != nullptr && !region->contains(address)) region = region->nextRegion(window_.last);
    current_ = region;
}

bool StreamingTransactionGeneratorImpl::getData(const uint8_t** pointer, uint32_t* count) {
    *pointer = nullptr;
    const uint32_t wanted = *count;
    *count = 0;
    if (current_ == nullptr) {
        continuing_ = 0;
        return false;
    }
    PrefetchRegion& region = *current_;
    uint64_t available;
    if (region.holdsHostPointer() || region.fetchDirect(position_)) {
        // Fetching may have changed the region's bounds, so the position is checked again before
        // the offset is taken.
        if (!region.contains(position_)) return continuing_ != 0;
        *pointer = region.data + (position_ - region.first);
        available = region.last - position_ + 1;
    } else {
        uint32_t copied;
        if (!region.fetchCopy(position_, wanted, &copied)) return continuing_ != 0;
        *pointer = region.data;
        // A copy starts at the position itself, so its pointer needs no offset.
        available = copied;
    }

    // The cap at the wanted count also makes the later narrowing to 32 bits lossless.
    available = std::min<uint64_t>(available, wanted);
    position_ += available;
    if (!region.contains(position_) || !window_.contains(position_)) {
        current_ = region.nextRegion(window_.last);
        continuing_ = 0;
    } else {
        continuing_ = 1;
    }
    *count = static_cast<uint32_t>(available);
    return true;
}

}  // namespace qfx
