/*
 * Serves reads and writes that each bring their own attributes and context. Both meet in access,
 * which copies straight to or from the memory of a cached fast RAM slab when it can and otherwise
 * hands over to busAccess. That one builds a request record and sends it as a single transaction,
 * or through splitAccess when it crosses a page. Split pieces, prepared requests, atomics and
 * platform memory lookups all end in channelAccess, which sends nothing that would run past its 4
 * KiB page. Direct-access requests go through the bus master's channel maps instead.
 */
#include "bus/master/random_context_generator.h"

#include <algorithm>
#include <cstring>

#include "bus/records/request_extension.h"
#include "runtime/hot_path.h"

namespace qfx {

namespace {

// Must stay a power of two: the offset masks and the XOR test in access depend on it.
constexpr uint64_t kContextPageBytes = 4096;
// The largest beat a page holds: 2^12 bytes.
constexpr int32_t kLargestBeatSize = 12;

// Whether the bus carries beats of this size code: none (-1), or beats no
// larger than a page. Any other code is refused before anything is sent.
bool busCarries(int32_t size) {
    return size >= -1 && size <= kLargestBeatSize;
}

// Bytes of a size the bus carries.
uint64_t accessBytes(int32_t size, uint32_t beats) {
    // Call this only for a size that passed busCarries, so that the shift is at most 12. Widening
    // the count first keeps the product exact, since 32 bits shifted by 12 need 44. Four beats of
    // size 3 give 32 bytes, and size -1 gives 0, so a request without a size never crosses a page.
    return size < 0 ? 0 : uint64_t{beats} << size;
}

// Chooses the cache at compile time, so that one channelAccess body serves both directions.
template <typename Access>
ChannelCache<Access>& cacheOf(ChannelBusMaster& bus);
template <>
ChannelCache<AccessRead>& cacheOf<AccessRead>(ChannelBusMaster& bus) {
    return bus.readCache;
}
template <>
ChannelCache<AccessWrite>& cacheOf<AccessWrite>(ChannelBusMaster& bus) {
    return bus.writeCache;
}

// Every beat of `request` done with `code`, nothing sent.
Tx_Result refuseEveryBeat(RequestRecord& request, Tx_Result::Code code) {
    // A beatIndex equal to beats marks the request as finished. The status buffer, when there is
    // one, must hold a byte for each beat.
    request.beatIndex = request.beats;
    if (request.status != nullptr) std::memset(request.status, code, request.beats);
    return code;
}

template <typename Access>
ZRK_HOT Tx_Result channelAccess(ChannelBusMaster& bus, uint64_t address, RequestRecord& request,
                                const TransactionAttributes& attributes,
                                AddressRange* abortsAlike = nullptr) {
    // The size is tested first because accessBytes may shift only by a code that passed. One
    // 8-byte beat at page offset 4088 sums to 4096 and goes through, while two sum to 4104 and are
    // refused.
    if (!busCarries(request.size) ||
        (address & (kContextPageBytes - 1)) + accessBytes(request.size, request.beats) > kContextPageBytes)
        return refuseEveryBeat(request, Tx_Result::ABORT);
    const auto [result, channel] = cacheOf<Access>(bus).access(&bus, address, &request, attributes);
    // The channel left serving the address answers every later access there
    // (a slab's 64 MiB hold the page, so none passes it by the fast RAM).
    if (abortsAlike != nullptr && !result.isOK() && channel != nullptr && channel->failsEveryRequestAlike()) {
        // Range ends are inclusive. For address 0x12345 the page is 0x12000 to 0x12FFF, and a
        // channel whose upstream range starts at 0x12800 narrows the answer to 0x12800 to 0x12FFF.
        const uint64_t page = address & ~(kContextPageBytes - 1);
        *abortsAlike = loom::intersect(channel->upstream, AddressRange{page, page + (kContextPageBytes - 1)});
    }
    return result;
}

// The grant narrowed to the metadata view's range, or the grant alone when
// that range is empty.
AddressRange grantedMetadataRange(const RequestRecord& request) {
    // The result can still be empty, when nothing was granted or the two ranges do not meet, so
    // the caller has to test it.
    const AddressRange view{request.metadata.first, request.metadata.last};
    return view.empty() ? request.granted : loom::intersect(request.granted, view);
}

}  // namespace

Tx_Result channelRead(ChannelBusMaster& bus, uint64_t address, RequestRecord& request,
                      const TransactionAttributes& attributes) {
    return channelAccess<AccessRead>(bus, address, request, attributes);
}

Tx_Result channelWrite(ChannelBusMaster& bus, uint64_t address, RequestRecord& request,
                       const TransactionAttributes& attributes) {
    return channelAccess<AccessWrite>(bus, address, request, attributes);
}

RandomContextTransactionGenerator*
RandomContextTransactionGeneratorFactory::createRandomContextTransactionGenerator() {
    auto* generator = new RandomContextTransactionGeneratorImpl(*this, channelBusMaster);
    // The factory keeps track of the generator from here until the destructor calls forget.
    remember(generator);
    return generator;
}

// Fast RAM use needs both a permission and a fast RAM. Without either the base is constructed with
// false, and fastRam_ may then be null.
RandomContextTransactionGeneratorImpl::RandomContextTransactionGeneratorImpl(Factory& factory,
                                                                             ChannelBusMaster& bus)
    : Master(bus.fastRamPermission() != 0 && bus.fastRam() != nullptr),
      factory_(&factory),
      bus_(&bus),
      fastRam_(bus.fastRam()) {}

// The fast RAM link leaves its page list after this, in the base.
RandomContextTransactionGeneratorImpl::~RandomContextTransactionGeneratorImpl() {
    // This runs before the bases are torn down, and it needs the factory to be still alive.
    factory_->forget(this);
}

bool RandomContextTransactionGeneratorImpl::requestDirectAccess(bool forRead,
                                                                const TransactionAttributes& attributes,
                                                                RequestContext& context, uint64_t address,
                                                                DirectAccessResult* result) {
    return requestDirectAccessThroughMaps(bus_->channels(), forRead, attributes, context, address, result,
                                          nullptr);
}

bool RandomContextTransactionGeneratorImpl::requestDirectAccessWithExtension(
    bool forRead, const TransactionAttributes& attributes, RequestContext& context, uint64_t address,
    DirectAccessResult* result, UserPayloadBase* extension) {
    return requestDirectAccessThroughMaps(bus_->channels(), forRead, attributes, context, address, result,
                                          extension);
}

void RandomContextTransactionGeneratorImpl::setBusMasterObserver(BusMasterObserver* observer) {
    // The caches belong to the bus master, so the observer also sees the traffic of whatever else
    // uses them.
    bus_->readCache.setBusMasterObserver(observer);
    bus_->writeCache.setBusMasterObserver(observer);
}

void RandomContextTransactionGeneratorImpl::reportDeadlock(bool masterReset, bool interconnectReset,
                                                           bool slaveReset) {
    bus_->deadlockTrace.fire(masterReset, interconnectReset, slaveReset);
}

// --- accesses ---

ZRK_HOT Tx_Result RandomContextTransactionGeneratorImpl::read(const TransactionAttributes* attributes,
                                                              RequestContext* context, uint64_t address,
                                                              AccessDescriptor& descriptor) {
    // Attributes and context are dereferenced unconditionally here and in write, so neither
    // pointer may be null.
    return access<AccessRead>(*attributes, *context, address, descriptor);
}

ZRK_HOT Tx_Result RandomContextTransactionGeneratorImpl::write(const TransactionAttributes* attributes,
                                                               RequestContext* context, uint64_t address,
                                                               AccessDescriptor& descriptor) {
    return access<AccessWrite>(*attributes, *context, address, descriptor);
}

template <typename Access>
Tx_Result RandomContextTransactionGeneratorImpl::access(const TransactionAttributes& attributes,
                                                        RequestContext& context, uint64_t address,
                                                        AccessDescriptor& descriptor) {
    // A size the bus does not carry goes whole to the channel, which refuses it.
    const bool carried = busCarries(descriptor.size);
    // An uncarried size counts as 0 bytes, so it is never taken for a page crossing and reaches
    // channelAccess in one piece.
    const uint64_t length = carried ? accessBytes(descriptor.size, descriptor.beats) : 0;
    // Two addresses in one page differ only in their low 12 bits, so their XOR stays below 4096.
    // Eight bytes at 0x1FF8 end at 0x1FFF and give 7; at 0x1FFC they end at 0x2003 and give
    // 0x3FFF, a crossing. Testing the length first keeps length - 1 from wrapping.
    const bool crossesPage = length != 0 && ((address ^ (address + (length - 1))) >= kContextPageBytes);
    // Not crossing a page, the access lies in one slab. The descriptor's
    // outputs stay as they were.
    if (carried && !crossesPage && enabled() && descriptor.data != nullptr && descriptor.tags == nullptr &&
        hasSlab(attributes, address)) {
        // slabMemory relies on the slab that hasSlab has just matched or filled. A read is a plain
        // copy, but a write has to go through writeFastRam so that monitors and page watchers
        // learn of it.
        if (Access::isRead)
            std::memcpy(descriptor.data, slabMemory(address), length);
        else
            writeFastRam(address, descriptor.data, length);
        return Tx_Result::OK;
    }
    return busAccess<Access>(attributes, context, address, descriptor, crossesPage);
}

template <typename Access>
ZRK_HOT Tx_Result RandomContextTransactionGeneratorImpl::busAccess(const TransactionAttributes& attributes,
                                                                   RequestContext& context, uint64_t address,
                                                                   AccessDescriptor& descriptor,
                                                                   bool crossesPage) {
    RequestRecord request;
    // The context goes in first, so that the descriptor's fields assigned below have the last
    // word.
    context.copyInto(request);
    request.extension = descriptor.extension;
    request.data = descriptor.data;
    request.beats = descriptor.beats;
    request.size = descriptor.size;
    request.status = descriptor.status;
    request.latency = descriptor.latency;
    if (descriptor.tags != nullptr) {
        request.tagBuffer = descriptor.tags;
        request.tagPosition = descriptor.tagPosition;
    }
    // Direct access is requested only when the caller gave a place for the result. Just bit 0 of
    // writeToo counts: 3 acts like 1, and 2 like 0.
    if (descriptor.directAccess != nullptr) {
        request.directWanted = 1;
        request.writeToo = descriptor.writeToo & 1u;
    }

    // A split access does not pass abortsAlike on, since that answer describes a single page.
    const Tx_Result response =
        crossesPage ? splitAccess<Access>(attributes, address, request)
                    : channelAccess<Access>(*bus_, address, request, attributes, descriptor.abortsAlike);

    // This happens whatever the response was, so the caller gets the context and latency back from
    // a failed request too.
    context.copyFrom(request);
    descriptor.granted = Access::isRead ? request.readGranted : request.writeGranted;
    descriptor.latency = request.latency;
    if (descriptor.directAccess != nullptr)
        fillDirectAccessResult(Access::isRead, response, request, descriptor.directAccess);
    if (descriptor.tags != nullptr && descriptor.metadataResult != nullptr) {
        // A grant of 0x1000 to 0x1FFF with metadata for 0x1800 to 0x27FF yields a view of 0x1800
        // to 0x1FFF. Without overlap the caller gets a default view rather than a stale one.
        const AddressRange range = grantedMetadataRange(request);
        *descriptor.metadataResult =
            range.empty() ? MetaDataView{} : request.metadata.rebase(range.first, range.last);
    }
    return response;
}

// Pieces of whole beats, one per 4 KiB page, in address order; the highest
// code of the pieces. Exclusive accesses and beats that a page boundary
// would cut are refused whole.
template <typename Access>
Tx_Result RandomContextTransactionGeneratorImpl::splitAccess(const TransactionAttributes& attributes,
                                                             uint64_t address, RequestRecord& request) {
    // Cut into several transactions, the access would no longer be one exclusive access, so it is
    // refused before any piece goes out.
    if (attributes.has(attr::EXCLUSIVE)) return refuseEveryBeat(request, Tx_Result::EXCLUSIVEABORT);
    const uint64_t beatBytes = request.getAccessWidth();
    // Page boundaries are multiples of the beat size, so a misaligned start here means that some
    // beat straddles one: 4-byte beats from 0x1FFE would be cut at 0x2000. A beat larger than a
    // page would make `fitting` 0, and the loop would never advance.
    if ((address & (beatBytes - 1)) != 0 || beatBytes > kContextPageBytes)
        return refuseEveryBeat(request, Tx_Result::ABORT);

    // The pieces ask for no direct access. Pointers and range that came in with the context are
    // cleared, so that they cannot pass for a grant of this access.
    request.directWanted = 0;
    request.writeToo = 0;
    request.readStorage = nullptr;
    request.writeStorage = nullptr;
    request.granted = {};

    // The loop overwrites these fields for each piece, so the originals are kept to compute
    // offsets from and to restore afterwards.
    uint8_t* const data = request.data;
    uint8_t* const status = request.status;
    const uint64_t tagPosition = request.tagPosition;
    const uint32_t beats = request.beats;
    uint32_t highest = 0;
    for (uint32_t done = 0; done < beats;) {
        const uint64_t offset = uint64_t{done} << request.size;
        const uint64_t at = address + offset;
        // Sixteen 8-byte beats from 0x1FE0 have 32 bytes left in the page, so the first piece
        // takes 4 beats. The second starts at 0x2000, where 512 would fit, and takes the remaining
        // 12.
        const uint64_t fitting = (kContextPageBytes - (at & (kContextPageBytes - 1))) >> request.size;
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(beats - done, fitting));
        request.data = data == nullptr ? nullptr : data + offset;
        request.status = status == nullptr ? nullptr : status + done;
        // The tag position advances by data bytes, not by beats.
        request.tagPosition = tagPosition + offset;
        request.beats = piece;
        // Each piece counts its own beats from 0; the value left by the previous piece would make
        // this one look already done.
        request.beatIndex = 0;
        // A failing piece does not end the loop, so later pages are still accessed and a write can
        // take effect in part.
        highest = std::max(highest, channelAccess<Access>(*bus_, at, request, attributes).status);
        done += piece;
    }
    // The record leaves as one finished access over the caller's full buffers. The loop never
    // resets the latency between pieces.
    request.data = data;
    request.status = status;
    request.tagPosition = tagPosition;
    request.beats = beats;
    request.beatIndex = beats;
    return Tx_Result(highest);
}

Tx_Result RandomContextTransactionGeneratorImpl::readRequest(const TransactionAttributes& attributes,
                                                             uint64_t address, RequestRecord& request) {
    // A prepared request skips both the slab copy and the split, so it must already fit in one
    // page.
    return channelRead(*bus_, address, request, attributes);
}

Tx_Result RandomContextTransactionGeneratorImpl::writeRequest(const TransactionAttributes& attributes,
                                                              uint64_t address, RequestRecord& request) {
    return channelWrite(*bus_, address, request, attributes);
}

bool RandomContextTransactionGeneratorImpl::sendAtomic(uint64_t creator,
                                                       far_atomic::far_atomic_request_t* operation,
                                                       const TransactionAttributes& attributes,
                                                       uint64_t address, TagPair tags) {
    // The extension lives in this stack frame, so the request's pointer to it is good only until
    // the call returns.
    RequestExtension extension;
    extension.creator = creator;
    extension.record = operation;
    extension.kind = RequestExtension::KIND_FAR_ATOMIC;
    RequestRecord request;
    request.extension = &extension;
    request.directWanted = 1;
    if (tags.buffer != nullptr) {
        request.tagBuffer = tags.buffer;
        request.tagPosition = tags.position;
    }
    // The atomic travels through the read channel cache, told apart by the extension's kind.
    channelRead(*bus_, address, request, attributes);
    return true;
}

// --- platform memory for the fast RAM ---

uint8_t* RandomContextTransactionGeneratorImpl::getPlatformDMI(uint64_t address) {
    // The lookup borrows the attributes of the fast RAM access in progress; with none recorded
    // there is nothing to ask with.
    if (lastAttributes_ == nullptr) return nullptr;
    RequestRecord request;
    request.directWanted = 1;
    // An OK answer alone is not enough, as it may come without a host pointer.
    if (!channelRead(*bus_, address, request, *lastAttributes_).isOK() || request.readStorage == nullptr)
        return nullptr;
    const AddressRange view{request.metadata.first, request.metadata.last};
    if (view.empty()) return const_cast<uint8_t*>(request.readStorage);
    const AddressRange narrowed = loom::intersect(request.granted, view);
    if (narrowed.empty()) return nullptr;
    // The storage pointer belongs to the start of the grant, so it moves along with the narrowed
    // start: a grant from 0x10000 and a view from 0x12000 advance it by 0x2000 bytes.
    return const_cast<uint8_t*>(request.readStorage) + (narrowed.first - request.granted.first);
}

uint8_t* RandomContextTransactionGeneratorImpl::getPlatformDMI(uint64_t slabBase, uint64_t) {
    // The size is ignored; the base alone decides the lookup.
    return getPlatformDMI(slabBase);
}

}  // namespace qfx
