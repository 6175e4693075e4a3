// The random-context generator: every access brings its own attribute record
// and request context. It reads and writes the fast RAM by host pointer when
// its bus master may, keeping the fast RAM's monitors and page watchers
// consistent with its writes, and otherwise carries each access through its
// bus master's channel caches, page by page.
#pragma once

#include <cstdint>

#include "bus/fastram/fast_ram.h"
#include "bus/master/channel_bus_master.h"
#include "bus/master/generator_factory.h"
#include "bus/master/random_context_transaction_generator.h"

namespace qfx {

// `request` at `address` through the bus master's read (write) channel cache
// with the channel bus master as first handler. A sized request that runs
// past its 4 KiB page is refused instead: every beat done with status 2.
Tx_Result channelRead(ChannelBusMaster& bus, uint64_t address, RequestRecord& request,
                      const TransactionAttributes& attributes);
Tx_Result channelWrite(ChannelBusMaster& bus, uint64_t address, RequestRecord& request,
                       const TransactionAttributes& attributes);

class RandomContextTransactionGeneratorImpl final : public RandomContextTransactionGenerator,
                                                    public FastRAM::DMI::Master {
public:
    using Factory = TransactionGeneratorFactory<RandomContextTransactionGenerator>;

    // Uses the fast RAM when the bus master's permission is set.
    RandomContextTransactionGeneratorImpl(Factory& factory, ChannelBusMaster& bus);
    ~RandomContextTransactionGeneratorImpl() override;

    bool requestDirectAccess(bool forRead, const TransactionAttributes& attributes, RequestContext& context,
                             uint64_t address, DirectAccessResult* result) override;
    bool requestDirectAccessWithExtension(bool forRead, const TransactionAttributes& attributes,
                                          RequestContext& context, uint64_t address,
                                          DirectAccessResult* result, UserPayloadBase* extension) override;
    void setBusMasterObserver(BusMasterObserver* observer) override;
    void reportDeadlock(bool masterReset, bool interconnectReset, bool slaveReset) override;

    // The flag forms are the interface's defaults over these.
    using RandomContextTransactionGenerator::read;
    using RandomContextTransactionGenerator::write;
    Tx_Result read(const TransactionAttributes* attributes, RequestContext* context, uint64_t address,
                   AccessDescriptor& descriptor) override;
    Tx_Result write(const TransactionAttributes* attributes, RequestContext* context, uint64_t address,
                    AccessDescriptor& descriptor) override;
    Tx_Result readRequest(const TransactionAttributes& attributes, uint64_t address,
                          RequestRecord& request) override;
    Tx_Result writeRequest(const TransactionAttributes& attributes, uint64_t address,
                           RequestRecord& request) override;
    bool sendAtomic(uint64_t creator, far_atomic::far_atomic_request_t* request,
                    const TransactionAttributes& attributes, uint64_t address, TagPair tags) override;
    // Asks the bus for direct access at `address` with the attribute record
    // of the fast RAM access that runs; the read pointer granted there.
    uint8_t* getPlatformDMI(uint64_t address) override;
    // How the fast RAM obtains a slab's platform memory through this
    // generator's route.
    uint8_t* getPlatformDMI(uint64_t slabBase, uint64_t size) override;

private:
    // The slab of the last fast RAM access: a hit is one compare.
    struct SlabCache {
        uint64_t index = ~uint64_t{0};
        FastRAM::StorageSlab* slab = nullptr;
        uint8_t* memory = nullptr;  // the slab's first byte
    };

    template <typename Access>
    Tx_Result access(const TransactionAttributes& attributes, RequestContext& context, uint64_t address,
                     AccessDescriptor& descriptor);
    // Steps 3 to 6 of an access: a request record through the channels.
    template <typename Access>
    Tx_Result busAccess(const TransactionAttributes& attributes, RequestContext& context, uint64_t address,
                        AccessDescriptor& descriptor, bool crossesPage);
    template <typename Access>
    Tx_Result splitAccess(const TransactionAttributes& attributes, uint64_t address, RequestRecord& request);

    // random_context_fast_ram.cpp
    // Fills the slab cache for `address`: false when the address is no fast
    // RAM storage or the fast RAM could get no memory for its slab.
    bool findSlab(const TransactionAttributes& attributes, uint64_t address);
    bool hasSlab(const TransactionAttributes& attributes, uint64_t address) {
        return (address >> FastRAM::kSlabBits) == slab_.index || findSlab(attributes, address);
    }
    uint8_t* slabMemory(uint64_t address) const {
        return slab_.memory + (address & (FastRAM::kSlabSize - 1));
    }
    // The cached slab's write: monitors hit by the write go, watchers of
    // the page lose it before the data changes, and notifications follow
    // when a monitor went.
    void writeFastRam(uint64_t address, const uint8_t* data, uint64_t length);
    bool clearMonitors(uint64_t first, uint64_t last, uint64_t length);

    Factory* factory_;
    ChannelBusMaster* bus_;
    FastRAM::BusMaster* fastRam_;
    // The record of the fast RAM access that runs, for getPlatformDMI.
    const TransactionAttributes* lastAttributes_ = nullptr;
    SlabCache slab_;
};

}  // namespace qfx
