/*
 * Fills a linked list of address regions with readable bytes, by taking a direct host pointer or
 * by copying through the bus. Both fetch routes pass a request to `access`, which tries the fast
 * RAM and falls back to a private channel that `forward` creates on demand. Revocations from the
 * channel, the bus master or the fast RAM drop a host pointer but leave an owned copy in place.
 * `nextRegion` extends the list and fills the gaps left when a fetch narrows a region to one page.
 */
#include "bus/master/prefetch_region.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "bus/channel/direct_access.h"
#include "bus/master/streaming_generator.h"

namespace qfx {

namespace {

constexpr uint64_t kRegionPageMask = PrefetchBuffer::kCopyBytes - 1;

bool fastRamUsable(const ChannelBusMaster& bus) {
    return bus.fastRamPermission() != 0 && bus.fastRam() != nullptr;
}

// The host pointer and range that a carried-out direct-access request
// grants for reading, cut to its metadata view; false without one.
bool grantedForRead(const RequestRecord& request, DirectAccessResult* grant) {
    return fillDirectAccessResult(true, Tx_Result::OK, request, grant);
}

}  // namespace

PrefetchRegion::PrefetchRegion(StreamingTransactionGeneratorImpl& generator, uint64_t first, uint64_t last)
    : PrefetchBuffer(first, last),
      FastRAM::DMI::Master(fastRamUsable(generator.bus())),
      generator_(&generator) {}

PrefetchRegion::~PrefetchRegion() {
    releaseChannel();
    // The fast RAM page list is left by the DMI::Master base.
}

void PrefetchRegion::releaseChannel() {
    if (channel_ == nullptr) return;
    channel_->removeBusMasterObserver(this);
    // Passing `this` keeps `channelInvalidated` from clearing `channel_`, which the release below
    // still needs.
    channel_->revoke(this);
    channel_->release();
    channel_ = nullptr;
}

void PrefetchRegion::channelInvalidated(Channel<AccessRead>* channel) {
    if (channel != channel_) return;
    channel_ = nullptr;
    channel->release();
    dropHostPointer();
}

void PrefetchRegion::invalidate(uint64_t, uint64_t) {
    dropHostPointer();
}

void PrefetchRegion::revoke(uint64_t address, uint64_t size) {
    // Size 0 needs its own test: at address 0 it gives a last address of 2^64 - 1, which the wrap
    // check would accept.
    const uint64_t last = address + (size - 1);
    if (size == 0 || last < address)
        invalidate(1, 0);
    else
        invalidate(address, last);
}

// --- direct access and copies ---

bool PrefetchRegion::fetchDirect(uint64_t address) {
    RequestRecord request;
    // With no beats no data moves: the request asks for a pointer alone, and `access` leaves the
    // generator's latency untouched.
    request.beats = 0;
    request.size = -1;
    request.directWanted = 1;
    request.writeToo = generator_->writeToo() ? 1 : 0;
    DirectAccessResult grant;
    if (!access(address, request) || !grantedForRead(request, &grant)) return false;
    const bool onePage = (grant.first & kRegionPageMask) == 0 && grant.last - grant.first == kRegionPageMask;
    if (!onePage || (reinterpret_cast<uintptr_t>(grant.pointer) & kRegionPageMask) != 0) return false;

    // `data` has to match the region's first byte: a region starting at 0x3040 with a grant from
    // 0x3000 keeps 0x3040 and points 0x40 bytes into the grant.
    const uint64_t newFirst = std::max(first, grant.first);
    last = next ? std::min(grant.last, next->first - 1) : grant.last;
    releaseBuffer();
    data = grant.pointer + (newFirst - grant.first);
    kind = HOST_POINTER;
    first = newFirst;
    return true;
}

bool PrefetchRegion::fetchCopy(uint64_t address, uint32_t count, uint32_t* bytes) {
    // For 0x3040 and a count of 0x2000 in a region reaching past the page, this is 0x3FFF and
    // 0xFC0 bytes are requested. `*bytes` is set even when the read then fails.
    const uint64_t pageEnd = std::min(last, address | kRegionPageMask);
    if (data == nullptr || holdsHostPointer()) {
        first = std::max(first, address & ~kRegionPageMask);
        last = next ? std::min(pageEnd, next->first - 1) : pageEnd;
        data = new uint8_t[kCopyBytes];
        kind = OWNED;
    }
    *bytes = static_cast<uint32_t>(std::min<uint64_t>(count, pageEnd - address + 1));

    RequestRecord request;
    request.data = data;
    request.size = 0;
    request.beats = *bytes;
    return access(address, request);
}

PrefetchRegion* PrefetchRegion::nextRegion(uint64_t windowLast) {
    if (next) return next->first == last + 1 ? next.get() : insertAfter(last + 1, next->first - 1);
    return last < windowLast ? insertAfter(last + 1, windowLast) : nullptr;
}

PrefetchRegion* PrefetchRegion::insertAfter(uint64_t regionFirst, uint64_t regionLast) {
    auto region = std::make_unique<PrefetchRegion>(*generator_, regionFirst, regionLast);
    // The rest of the list moves into the new region first; assigning `next` before that would
    // destroy it.
    region->next = std::move(next);
    next = std::move(region);
    return next.get();
}

// --- carrying out requests ---

bool PrefetchRegion::access(uint64_t address, RequestRecord& request) {
    // Requests with a tag buffer take the channel, because the fast RAM path fills in no tags.
    if (enabled() && request.tagBuffer == nullptr && accessFastRam(address, request)) return true;
    const bool carriesLatency = request.beats != 0;
    if (carriesLatency) request.latency = generator_->getLatency();
    const Tx_Result result = forward(address, request);
    if (carriesLatency) generator_->setLatency(request.latency);
    return result.isOK();
}

// False when the fast RAM does not serve the access: outside its storage,
// across slabs, or without a slab to be had.
bool PrefetchRegion::accessFastRam(uint64_t address, RequestRecord& request) {
    FastRAM::BusMaster& fastRam = *generator_->bus().fastRam();
    const uint64_t bytes = uint64_t{request.beats} * request.getAccessWidth();
    if (address >= FastRAM::kAddressSpaceSize || !fastRam.isStorage(address >> FastRAM::kSlabBits))
        return false;
    // An empty access skips this check, because `address + bytes - 1` would then name the byte
    // before the address, possibly in another slab.
    if (bytes != 0 && (address >> FastRAM::kSlabBits) != ((address + bytes - 1) >> FastRAM::kSlabBits))
        return false;
    FastRAM::StorageSlab* slab = fastRam.getSlab(address, this);
    if (slab == nullptr) return false;

    const uint64_t page = address & ~(FastRAM::kPageSize - 1);
    if (request.writeToo) slab->watchPage(page, FastRAM::StorageSlab::pageIndexOf(address), this);
    const uint64_t offset = address & (FastRAM::kSlabSize - 1);
    if (bytes != 0) std::memcpy(request.data, slab->memory() + offset, bytes);
    request.readStorage = slab->memory() + (offset & ~(FastRAM::kPageSize - 1));
    request.granted = {page, page + FastRAM::kPageSize - 1};
    request.readGranted = 1;
    return true;
}

Tx_Result PrefetchRegion::forward(uint64_t address, RequestRecord& request) {
    if (channel_ == nullptr) {
        channel_ = Channel<AccessRead>::create(&generator_->bus(), generator_->attributes());
        channel_->addObserver(this);
        channel_->addBusMasterObserver(this);
    }
    // `channelInvalidated` may arrive during the request, clearing `channel_` and giving up the
    // region's reference; the local pointer and the hold keep the channel usable until the call
    // returns.
    Channel<AccessRead>* channel = channel_;
    Channel<AccessRead>::Hold hold(channel);
    DownstreamRequest<AccessRead> hop{channel->toDownstream(address), &request, channel, 0};
    return channel->forwardRequest(&hop);
}

// Goes straight to `forward`: the fast RAM asks for slab memory through this function, so `access`
// could lead back into the fast RAM.
uint8_t* PrefetchRegion::getPlatformDMI(uint64_t address) {
    RequestRecord request;
    request.beats = 0;
    request.size = -1;
    request.directWanted = 1;
    DirectAccessResult grant;
    if (!forward(first, request).isOK() || !grantedForRead(request, &grant)) return nullptr;
    // The slab base may lie below the region.
    return grant.pointer + static_cast<std::ptrdiff_t>(address - first);
}

}  // namespace qfx
