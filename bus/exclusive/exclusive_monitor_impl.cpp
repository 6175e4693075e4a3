/*
 * Decides exclusive accesses with a table of monitors and a map of snoopers, one for each master
 * and security state seen. remap plants a snooper's handlers on a route, and the observed
 * transactions are then judged by exclusiveLoad, exclusiveStore or ordinaryStore. Loads mark an
 * entry Exclusive through takeEntry and setExclusive; stores and far atomics open entries through
 * clear, which notifies the owner and the trace. The scans share the bound inUse_: no Exclusive
 * entry lies at or above it. The table is updated before a transaction is passed on.
 */
#include "bus/exclusive/exclusive_monitor_impl.h"

#include <stdexcept>

#include "bus/exclusive/exclusive_snooper.h"
#include "bus/records/far_atomic.h"
#include "bus/records/request_extension.h"

namespace qfx {

namespace {

uint8_t securityBits(const TransactionAttributes& attributes) {
    return static_cast<uint8_t>(attributes.securityState());
}

// Ordinary reads are never watched; the level, debug and domain rules
// leave further transactions alone.
bool ignored(const ExclusiveMonitor::Configuration& config, const TransactionAttributes& attributes) {
    const uint32_t f = attributes.flags;
    const bool farAtomic = attributes.atomicKind() == attr::ATOMIC_FAR;
    // Either group of bits can qualify: flags 0x5 give writeBack, since 0x1 and 0x4 are both set,
    // while 0x4 alone does not. Level 2 is stricter and ignores 0x4 too, because its test does not
    // ask for 0x1 or 0x10.
    const bool writeBack = ((f & 0x1) && (f & 0xC)) || ((f & 0x10) && (f & 0xC0));
    if (config.access_level == 1 && writeBack) return true;
    if (config.access_level == 2 && (f & 0xCC) != 0) return true;
    if (attributes.has(attr::DEBUG) && !farAtomic) return true;
    // A configured domain of 1 leaves level 2 unwatched, while level 1 itself is still watched.
    return config.shareability_domain < attributes.level();
}

// Direct access is never granted past the monitor for watched accesses.
void withdrawDirectAccess(RequestRecord& record) {
    record.writeStorage = nullptr;
    record.readStorage = nullptr;
    record.granted = {};
    record.directWanted = 0;
    record.writeToo = 0;
}

int32_t farAtomicWidth(const RequestRecord& record) {
    const auto* extension = dynamic_cast<const RequestExtension*>(record.extension);
    if (extension == nullptr || extension->kind != RequestExtension::KIND_FAR_ATOMIC) return -1;
    return widthCode(static_cast<const far_atomic::far_atomic_request_t*>(extension->record)->size);
}

}  // namespace

ExclusiveMonitor::Impl::Impl(const Configuration& configuration, ExternalInterface* external)
    : config_(configuration), external_(external) {
    // The table size is also the eviction modulus.
    if (config_.number_of_monitors == 0)
        throw std::invalid_argument("exclusive monitor: number_of_monitors must be at least 1");
    table_.resize(config_.number_of_monitors);
    for (Monitor& entry : table_) entry.owner = this;
    // Triggers clear by default and three follow the configuration. The same-master rule for
    // atomics is tested in farAtomic instead, because the FarAtomic trigger covers own and foreign
    // monitors alike.
    for (bool& flag : clearOn_) flag = true;
    clearOn_[ExclusiveStoreSuccess] = config_.clear_on_stex_success;
    clearOn_[ExclusiveStoreFail] = config_.clear_on_stex_address_mismatch;
    clearOn_[StoreSame] = config_.clear_on_store_from_same_master;
}

ExclusiveMonitor::Impl::~Impl() = default;

uint32_t ExclusiveMonitor::Impl::remap(RemapRequest& request) {
    TransactionAttributes& attributes = *request.live_attributes;
    if (ignored(config_, attributes)) return 0;
    const uint8_t security = securityBits(attributes);
    request.keep_range = false;
    request.keep_range_allowed = false;
    const bool isFarAtomic = attributes.atomicKind() == attr::ATOMIC_FAR;
    if (attributes.has(attr::EXCLUSIVE) || isFarAtomic) {
        // The flag leaves the live attributes here, so afterwards the choice of handler is what
        // marks the route as exclusive. The test above must therefore come first.
        attributes.flags &= ~attr::EXCLUSIVE;
        Snooper& watcher = snooper(attributes.masterId, security);
        if (request.is_read)
            request.channel_handler = static_cast<Channel<AccessRead>::Handler*>(&watcher.excl);
        else if (!isFarAtomic)
            request.channel_handler = static_cast<Channel<AccessWrite>::Handler*>(&watcher.excl);
    } else if (!request.is_read) {
        request.channel_handler = &snooper(attributes.masterId, security).nonExcl;
    }
    return 0;
}

ExclusiveMonitor::Impl::Snooper& ExclusiveMonitor::Impl::snooper(uint32_t master, uint8_t security) {
    // Master 5 with security 2 has key 0x200000005. The map holds pointers, so a snooper keeps its
    // address while the map grows and the handlers planted on routes stay valid.
    std::unique_ptr<Snooper>& found = snoopers_[uint64_t{master} | uint64_t{security} << 32];
    if (!found) found = std::make_unique<Snooper>(MonitorAttributes{master, security, this});
    return *found;
}

Tx_Result ExclusiveMonitor::Impl::exclusiveLoad(const MonitorAttributes& who,
                                                DownstreamRequest<AccessRead>* request) {
    RequestRecord& record = *request->request;
    const bool isFarAtomic = request->channel->key.atomicKind() == attr::ATOMIC_FAR;
    // A request without beats is refused before it can touch the table; a far atomic goes on even
    // with zero beats.
    if (record.beats == 0 && !isFarAtomic) return Tx_Result::WONTPREFETCH;
    const uint64_t address = addressAtMonitor(*request);
    if (isFarAtomic) {
        farAtomic(who, address, farAtomicWidth(record));
    } else {
        // The entry keeps the granule address as seen at the monitor, while revocation uses the
        // request's own address and downstream channel. Setting it before passOn lets a store
        // handled meanwhile find it.
        setExclusive(takeEntry(who.masterId), who.masterId, who.security, address & config_.granule_mask,
                     record.size, request->address, request->channel->downstream.first);
    }
    withdrawDirectAccess(record);
    const Tx_Result result = passOn(request);
    trace_.transaction(MonitorTrace::LDREX, who.masterId, who.security & 1, address, record, result);
    return result;
}

Tx_Result ExclusiveMonitor::Impl::exclusiveStore(const MonitorAttributes& who,
                                                 DownstreamRequest<AccessWrite>* request) {
    RequestRecord& record = *request->request;
    const uint64_t address = addressAtMonitor(*request);
    Tx_Result result = Tx_Result::EXCLUSIVEABORT;
    // storeCheck also opens monitors, so it must run just once for a store. On failure nothing
    // goes downstream, but the attempt is still traced.
    if (storeCheck(who, address, record.size)) {
        withdrawDirectAccess(record);
        result = passOn(request);
    }
    trace_.transaction(MonitorTrace::STREX, who.masterId, who.security & 1, address, record, result);
    return result;
}

Tx_Result ExclusiveMonitor::Impl::ordinaryStore(const MonitorAttributes& who,
                                                DownstreamRequest<AccessWrite>* request) {
    if (inUse_ == 0) return passOn(request);
    const RequestRecord& record = *request->request;
    const uint64_t address = addressAtMonitor(*request);
    const uint64_t granule = address & config_.granule_mask;
    const uint64_t page = address & ~uint64_t{0xFFF};
    const bool widthMatters =
        config_.match_access_width && config_.apply_access_width_criteria_to_non_excl_stores;
    bool watched = false;
    for (uint32_t i = 0; i < inUse_; ++i) {
        Monitor& entry = table_[i];
        // The page decides what is watched, the granule what is cleared. With 64-byte granules and
        // a monitor at 0x1040, a store to 0x1080 loses direct access and is traced, yet leaves the
        // monitor Exclusive.
        if (!entry.inPage(who.security, page, config_.match_secure_state)) continue;
        watched = true;
        if (entry.address != granule || (widthMatters && entry.width != record.size)) continue;
        clear(i, entry.masterId == who.masterId ? StoreSame : StoreOther);
    }
    if (!watched) return passOn(request);
    withdrawDirectAccess(*request->request);
    const Tx_Result result = passOn(request);
    trace_.transaction(MonitorTrace::STORE, who.masterId, who.security & 1, address, record, result);
    return result;
}

bool ExclusiveMonitor::Impl::storeCheck(const MonitorAttributes& who, uint64_t address, int32_t width) {
    const uint64_t granule = address & config_.granule_mask;
    bool success = false;
    // clear may lower inUse_ during this loop. The entries that drop out of the scan are open, so
    // no Exclusive one is missed.
    for (uint32_t i = 0; i < inUse_; ++i) {
        const Monitor& entry = table_[i];
        if (!entry.ownedBy(who.masterId)) continue;
        const bool matches =
            entry.address == granule && !securityDiffers(entry, who.security) && !widthDiffers(entry, width);
        success = success || matches;
        // A mismatch in address, security or width uses the same trigger. When
        // clear_on_stex_address_mismatch is false the entry stays Exclusive, and a later store can
        // still succeed.
        clear(i, matches ? ExclusiveStoreSuccess : ExclusiveStoreFail);
    }
    // A failed store writes nothing, so other masters keep their monitors.
    if (!success) return false;
    for (uint32_t i = 0; i < inUse_; ++i) {
        const Monitor& entry = table_[i];
        if (entry.open || entry.masterId == who.masterId || entry.address != granule) continue;
        if (securityDiffers(entry, who.security) || widthDiffers(entry, width)) continue;
        clear(i, ExclusiveStoreSuccessOther);
    }
    return true;
}

void ExclusiveMonitor::Impl::farAtomic(const MonitorAttributes& who, uint64_t address, int32_t width) {
    const uint64_t granule = address & config_.granule_mask;
    for (uint32_t i = 0; i < inUse_; ++i) {
        const Monitor& entry = table_[i];
        if (entry.open || entry.address != granule) continue;
        if (entry.masterId == who.masterId && !config_.clear_on_atomic_from_same_master) continue;
        if (securityDiffers(entry, who.security) || widthDiffers(entry, width)) continue;
        clear(i, FarAtomic);
    }
}

// Prefers an entry the master already owns, then the first open one, and only then evicts in
// rotation: in a full table of 4 with nextEvictId_ at 3, entry 3 is cleared and the next victim is
// 0.
uint32_t ExclusiveMonitor::Impl::takeEntry(uint32_t master) {
    for (uint32_t i = 0; i < inUse_; ++i)
        if (table_[i].ownedBy(master)) return i;
    for (uint32_t i = 0; i < table_.size(); ++i)
        if (table_[i].open) return i;
    const uint32_t evicted = nextEvictId_;
    nextEvictId_ = (nextEvictId_ + 1) % config_.number_of_monitors;
    clear(evicted, Evicted);
    return evicted;
}

void ExclusiveMonitor::Impl::setExclusive(uint32_t index, uint32_t master, uint8_t security, uint64_t address,
                                          int32_t width, uint64_t requestAddress, uint64_t channelKey) {
    Monitor& entry = table_[index];
    entry.page = address & ~uint64_t{0xFFF};
    entry.address = address;
    entry.open = false;
    entry.security = security;
    entry.width = width;
    entry.masterId = master;
    trace(entry, ExclusiveLoad);
    if (index >= inUse_) inUse_ = index + 1;

    // Shifting a 64-bit value by 64 or more is undefined, so such sizes stop here. Otherwise last
    // is inclusive: size 6 and request address 0x1000 give 0x103F.
    if (config_.log2_granule_size > 63) return;
    const uint64_t last = requestAddress + ((uint64_t{1} << config_.log2_granule_size) - 1);
    if (last < requestAddress) return;
    for (auto& [key, watcher] : snoopers_) {
        const MonitorAttributes& who = watcher->excl;
        // Snoopers whose stores could not clear this entry are passed over: those of another
        // security state when states are compared, and the master's own unless its ordinary stores
        // clear.
        if (config_.match_secure_state && who.security != security) continue;
        if (who.masterId == master && !config_.clear_on_store_from_same_master) continue;
        watcher->revokeRange(channelKey, requestAddress, last);
    }
}

void ExclusiveMonitor::Impl::clear(uint32_t index, Trigger trigger) {
    Monitor& entry = table_[index];
    if (entry.open || !clearOn_[trigger]) return;
    // The owner is told while the entry still reads as Exclusive. Opening it changes only the open
    // flag, so address and master remain.
    if (external_ != nullptr)
        external_->exclusiveCleared(entry.masterId, entry.address, config_.log2_granule_size,
                                    (entry.security & 1) != 0, (entry.security & 2) != 0);
    entry.open = true;
    trace(entry, trigger);
    // Only opening the last used entry lowers the bound, which then drops past open entries before
    // it: with 0 Exclusive, 1 open and 2 just cleared, inUse_ goes from 3 to 1.
    if (index + 1 != inUse_) return;
    while (inUse_ > 0 && table_[inUse_ - 1].open) --inUse_;
}

void ExclusiveMonitor::Impl::reset() {
    // The scan leaves inUse_ at 0, while the eviction position and the snoopers are kept.
    for (uint32_t i = 0; i < inUse_; ++i) clear(i, Reset);
}

void ExclusiveMonitor::Impl::createTraceSources(quorix::CAInterface* debugInterface) {
    trace_.create(debugInterface);
}

void ExclusiveMonitor::Impl::traceMonitorEvent(uint32_t masterId, bool open, uint64_t address, bool nonSecure,
                                               int32_t width, Trigger trigger) {
    trace_.monitorEvent(masterId, open, address, nonSecure, config_.log2_granule_size, width, trigger);
}

// An open entry still answers with its last address, so isExclusive tells whether the value is
// current.
uint64_t ExclusiveMonitor::Impl::getAddress(uint32_t index) const {
    return index < table_.size() ? table_[index].address : 0;
}
bool ExclusiveMonitor::Impl::isNonSecure(uint32_t index) const {
    return index < table_.size() && (table_[index].security & 1) != 0;
}
bool ExclusiveMonitor::Impl::isNSE(uint32_t index) const {
    return index < table_.size() && (table_[index].security & 2) != 0;
}
bool ExclusiveMonitor::Impl::isExclusive(uint32_t index) const {
    return index < table_.size() && !table_[index].open;
}
uint32_t ExclusiveMonitor::Impl::getMasterId(uint32_t index) const {
    return index < table_.size() ? table_[index].masterId : 0;
}

}  // namespace qfx
