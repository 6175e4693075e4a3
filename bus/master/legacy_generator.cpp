/*
 * Turns simple read and write calls into channel requests, using one reusable request record and
 * one attribute record per generator. An access first tries the channel stored for its direction;
 * if that does not cover all its bytes, the bus master's shared cache finds a channel, which is
 * then stored for next time. Any change to the attributes must go through rekey(), since a stored
 * channel is valid just for the record it was found with. Bursts and tagged accesses set extra
 * request fields around the same access() and reset them afterwards.
 */
#include "bus/master/legacy_generator.h"

#include <cstring>
#include <vector>

#include "bus/master/beat_size.h"
#include "bus/records/far_atomic.h"

namespace qfx {

namespace {

constexpr uint64_t kLegacyPageBytes = 4096;
constexpr uint8_t kRefusedStatus = Tx_Result::ABORT;
// The creator value of a tags-only write's metadata operation.
constexpr uint64_t kTagWriteCreator = 64;

}  // namespace

TransactionGenerator* LegacyTransactionGeneratorFactory::createTransactionGenerator() {
    auto* generator = new TransactionGeneratorImpl(*this, channelBusMaster);
    remember(generator);
    return generator;
}

TransactionGeneratorImpl::TransactionGeneratorImpl(Factory& factory, ChannelBusMaster& bus)
    : factory_(&factory), bus_(&bus) {
    // Single accesses never set the beat count themselves; they rely on it being 1 here and on
    // burst() putting it back.
    request_.beats = 1;
}

TransactionGeneratorImpl::~TransactionGeneratorImpl() {
    // Taking itself off the list keeps the factory's destructor from deleting this generator a
    // second time.
    factory_->forget(this);
}

bool TransactionGeneratorImpl::requestDirectAccess(bool forRead, const TransactionAttributes& attributes,
                                                   RequestContext& context, uint64_t address,
                                                   DirectAccessResult* result) {
    return requestDirectAccessThroughMaps(bus_->channels(), forRead, attributes, context, address, result,
                                          nullptr);
}

bool TransactionGeneratorImpl::requestDirectAccessWithExtension(bool forRead,
                                                                const TransactionAttributes& attributes,
                                                                RequestContext& context, uint64_t address,
                                                                DirectAccessResult* result,
                                                                UserPayloadBase* extension) {
    return requestDirectAccessThroughMaps(bus_->channels(), forRead, attributes, context, address, result,
                                          extension);
}

void TransactionGeneratorImpl::setBusMasterObserver(BusMasterObserver* observer) {
    // The caches belong to the bus master, so the observer is set for all generators that share
    // it, not just for this one.
    bus_->readCache.setBusMasterObserver(observer);
    bus_->writeCache.setBusMasterObserver(observer);
}

void TransactionGeneratorImpl::reportDeadlock(bool masterReset, bool interconnectReset, bool slaveReset) {
    bus_->deadlockTrace.fire(masterReset, interconnectReset, slaveReset);
}

// --- attributes ---

void TransactionGeneratorImpl::setFlag(uint32_t bit, bool on) {
    if (on)
        attributes_.flags |= bit;
    else
        attributes_.flags &= ~bit;
    rekey();
}

void TransactionGeneratorImpl::setSecurity(uint32_t code) {
    // Both bits are cleared first so that no bit of the previous code survives. Code 2, for
    // example, leaves SECURITY_BIT0 clear and SECURITY_BIT1 set; bits above the lowest two are
    // ignored.
    attributes_.flags &= ~(attr::SECURITY_BIT0 | attr::SECURITY_BIT1);
    if (code & 1u) attributes_.flags |= attr::SECURITY_BIT0;
    if (code & 2u) attributes_.flags |= attr::SECURITY_BIT1;
    rekey();
}

void TransactionGeneratorImpl::setAttributes(const TransactionAttributes& attributes) {
    attributes_ = attributes;
    rekey();
}

void TransactionGeneratorImpl::setUserId(uint32_t userId) {
    // Only the low 32 bits are replaced: a user value of 0x100000005 with user id 7 becomes
    // 0x100000007.
    attributes_.userValue = (attributes_.userValue & ~uint64_t{0xFFFFFFFF}) | userId;
    rekey();
}

void TransactionGeneratorImpl::setMasterId(uint32_t masterId) {
    attributes_.masterId = masterId;
    rekey();
}

void TransactionGeneratorImpl::rekey() {
    // setKey() leaves the stored channel only if the record really differs, so setting an
    // attribute to the value it already has keeps the fast route.
    storedRead_.setKey(attributes_);
    storedWrite_.setKey(attributes_);
}

void TransactionGeneratorImpl::clearDebug() {
    if (attributes_.has(attr::DEBUG)) setFlag(attr::DEBUG, false);
}

template <>
StoredChannel<AccessRead>& TransactionGeneratorImpl::stored<AccessRead>() {
    return storedRead_;
}
template <>
StoredChannel<AccessWrite>& TransactionGeneratorImpl::stored<AccessWrite>() {
    return storedWrite_;
}
template <>
ChannelCache<AccessRead>& TransactionGeneratorImpl::cache<AccessRead>() {
    return bus_->readCache;
}
template <>
ChannelCache<AccessWrite>& TransactionGeneratorImpl::cache<AccessWrite>() {
    return bus_->writeCache;
}

// --- accesses ---

// Flattened: every access takes the stored channel's forwarding, which the
// compiler leaves out of line once the growth it allows a large unit (the
// library's unity batches) runs out.
template <typename Access>
__attribute__((flatten)) bool TransactionGeneratorImpl::access(uint64_t address, int32_t size, uint8_t* data,
                                                               bool debug, uint8_t* status) {
    // DEBUG is part of the key, so switching between debug and normal accesses drops both stored
    // channels. The comparison spares the usual access the rekeying.
    if (debug != attributes_.has(attr::DEBUG)) setFlag(attr::DEBUG, debug);

    request_.data = data;
    request_.size = size;
    request_.beatIndex = 0;
    request_.status = status;
    if (Access::isRead)
        request_.dropReadGrant();
    else
        request_.dropWriteGrant();

    // An unsupported size is refused before any byte count is derived from it.
    if (!isCarriedSizeCode(size)) return refuse(status);
    // The stored channel takes the access only when it holds every byte of
    // it: a page's channel must not see a burst that runs past the page.
    const uint64_t bytes = carriedAccessBytes(size, request_.beats);
    // Four bytes at 0x1000 give a last byte of 0x1003. Zero bytes would underflow, so they count
    // as the address itself. If the sum wraps past the top of the address space, last falls below
    // address and the stored channel is not used.
    const uint64_t last = bytes == 0 ? address : address + (bytes - 1);
    StoredChannel<Access>& route = stored<Access>();
    if (last >= address && route.covers(address, last)) {
        Channel<Access>* channel = route.channel;
        // From here on the local pointer is used, because channelInvalidated() may set
        // route.channel to null while the request is being forwarded.
        typename Channel<Access>::Hold hold(channel);
        DownstreamRequest<Access> hop{channel->toDownstream(address), &request_, channel, 0};
        return channel->forwardRequest(&hop).isOK();
    }
    // This must come before store(), which overwrites the pointer without removing the observer
    // from the old channel.
    route.leave();

    // The check is on the offset within the page: 4 bytes at offset 0xFFC end exactly at 4096 and
    // pass, while 8 bytes reach 4100 and are refused. Size -1 is exempt. An access already taken
    // by the stored channel does not get here.
    if (size != -1 && (address & (kLegacyPageBytes - 1)) + bytes > kLegacyPageBytes) return refuse(status);
    const auto found = cache<Access>().access(bus_, address, &request_, route.key);
    // The channel is stored whatever the result was; it may be null, and then the next access goes
    // to the cache again.
    route.store(found.channel);
    return found.result.isOK();
}

bool TransactionGeneratorImpl::refuse(uint8_t* status) {
    request_.beatIndex = request_.beats;
    // There is one status byte per beat, so a burst of 4 needs a status buffer of at least 4
    // bytes.
    if (status != nullptr) std::memset(status, kRefusedStatus, request_.beats);
    return false;
}

bool TransactionGeneratorImpl::read(uint64_t address, int32_t size, uint8_t* data, bool debug,
                                    uint8_t* status) {
    return access<AccessRead>(address, size, data, debug, status);
}

bool TransactionGeneratorImpl::write(uint64_t address, int32_t size, uint8_t* data, bool debug,
                                     uint8_t* status) {
    return access<AccessWrite>(address, size, data, debug, status);
}

template <typename Access>
bool TransactionGeneratorImpl::burst(uint64_t address, uint8_t* data, int32_t size, uint32_t beats,
                                     bool debug, uint8_t* status) {
    // The beat count must be set before access(), which computes the byte range and the refusal
    // status from it.
    request_.beats = beats;
    request_.beatIndex = 0;
    const bool ok = access<Access>(address, size, data, debug, status);
    // Restored after failures too, or the next single access would run as a burst.
    request_.beats = 1;
    return ok;
}

bool TransactionGeneratorImpl::readBurst(uint64_t address, uint8_t* data, int32_t size, uint32_t beats,
                                         bool debug, uint8_t* status) {
    return burst<AccessRead>(address, data, size, beats, debug, status);
}

bool TransactionGeneratorImpl::writeBurst(uint64_t address, uint8_t* data, int32_t size, uint32_t beats,
                                          bool debug, uint8_t* status) {
    return burst<AccessWrite>(address, data, size, beats, debug, status);
}

// --- tags ---

template <typename Access>
bool TransactionGeneratorImpl::accessWithTags(uint64_t address, int32_t size, uint8_t* data, uint8_t* status,
                                              uint8_t* tags) {
    std::vector<uint8_t> scratch;
    // Only reads arrive here without data, as writeWithTags() sends such writes elsewhere. They
    // still need somewhere to put the bytes, so a temporary buffer for all beats takes them and is
    // then discarded. With an unsupported size data stays null, and access() refuses the request.
    if (data == nullptr && isCarriedSizeCode(size)) {
        scratch.resize(carriedAccessBytes(size, request_.beats));
        data = scratch.data();
    }
    request_.tagBuffer = tags;
    request_.tagPosition = 0;
    const bool ok = access<Access>(address, size, data, false, status);
    // Without this, the next plain access would carry the caller's tag buffer along.
    request_.tagBuffer = nullptr;
    request_.tagPosition = 0;
    return ok;
}

bool TransactionGeneratorImpl::readWithTags(uint64_t address, int32_t size, uint8_t* data, uint8_t* status,
                                            uint8_t* tags) {
    clearDebug();
    return accessWithTags<AccessRead>(address, size, data, status, tags);
}

bool TransactionGeneratorImpl::writeWithTags(uint64_t address, int32_t size, uint8_t* data, uint8_t* status,
                                             uint8_t* tags) {
    // The tags-only path copies attributes_ without passing through access(), so a debug flag left
    // by an earlier access has to be cleared here.
    clearDebug();
    if (data != nullptr) return accessWithTags<AccessWrite>(address, size, data, status, tags);
    if (tags == nullptr) return false;
    return writeTagsOnly(address, tags);
}

// Tags alone travel as a one-byte metadata operation that leaves memory
// unchanged, on the direct atomic entry.
bool TransactionGeneratorImpl::writeTagsOnly(uint64_t address, uint8_t* tags) {
    far_atomic::far_atomic_request_t operation;
    const uint8_t operand = 0;
    operation.init(far_atomic::atomic_metadata_op, false, false, &operand, 1);
    // Working on a copy keeps the atomic settings out of attributes_, so the stored channels keep
    // their keys.
    TransactionAttributes attributes = attributes_;
    attributes.flags &= ~attr::NOT_ADDRESS_ROUTED;
    attributes.setAtomicKind(attr::ATOMIC_FAR);
    bus_->sendAtomicRequest(kTagWriteCreator, &operation, attributes, address, tags);
    // The return value of the call above is not used; success is read from the operation record.
    return operation.serviced != 0;
}

}  // namespace qfx
