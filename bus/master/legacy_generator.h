// The legacy transaction generator: one attribute record for all its
// accesses, and the last read and write channel it used, so that a run of
// accesses to the same route goes straight into that channel.
#pragma once

#include <cstdint>

#include "bus/channel/channel.h"
#include "bus/master/channel_bus_master.h"
#include "bus/master/generator_factory.h"
#include "bus/master/transaction_generator.h"

namespace qfx {

// The channel a generator used last in one direction, and the attribute
// record it was found with.
template <typename Access>
class StoredChannel : public Channel<Access>::Observer {
public:
    StoredChannel() = default;
    StoredChannel(const StoredChannel&) = delete;
    StoredChannel& operator=(const StoredChannel&) = delete;
    ~StoredChannel() override { leave(); }

    // Gone: forget it without touching it.
    void channelInvalidated(Channel<Access>*) override { channel = nullptr; }

    // The channel still has a handler and its upstream range holds both the
    // first and the last byte of the access.
    bool covers(uint64_t first, uint64_t last) const {
        return channel != nullptr && channel->chainState() != Channel<Access>::CHAIN_EMPTY &&
               channel->upstream.contains(first) && channel->upstream.contains(last);
    }
    void leave() {
        if (channel == nullptr) return;
        channel->removeObserver(this);
        channel = nullptr;
    }
    // Observes `found` (may be null) from now on.
    void store(Channel<Access>* found) {
        channel = found;
        if (channel != nullptr) channel->addObserver(this);
    }
    // A different record leaves the channel.
    void setKey(const TransactionAttributes& attributes) {
        if (attributes == key) return;
        leave();
        key = attributes;
    }

    TransactionAttributes key;
    Channel<Access>* channel = nullptr;
};

class TransactionGeneratorImpl final : public TransactionGenerator {
public:
    using Factory = TransactionGeneratorFactory<TransactionGenerator>;

    TransactionGeneratorImpl(Factory& factory, ChannelBusMaster& bus);
    ~TransactionGeneratorImpl() override;

    bool requestDirectAccess(bool forRead, const TransactionAttributes& attributes, RequestContext& context,
                             uint64_t address, DirectAccessResult* result) override;
    bool requestDirectAccessWithExtension(bool forRead, const TransactionAttributes& attributes,
                                          RequestContext& context, uint64_t address,
                                          DirectAccessResult* result, UserPayloadBase* extension) override;
    void setBusMasterObserver(BusMasterObserver* observer) override;
    void reportDeadlock(bool masterReset, bool interconnectReset, bool slaveReset) override;

    void setPrivileged(bool privileged) override { setFlag(attr::PRIVILEGED, privileged); }
    void setInstruction(bool instruction) override { setFlag(attr::INSTRUCTION, instruction); }
    void setNonSecure(bool nonSecure) override { setFlag(attr::SECURITY_BIT0, nonSecure); }
    void setSecurity(uint32_t code) override;
    void setLocked(bool locked) override { setFlag(attr::LOCKED, locked); }
    void setExclusive(bool exclusive) override { setFlag(attr::EXCLUSIVE, exclusive); }
    void setAttributes(const TransactionAttributes& attributes) override;
    uint32_t getUserId() override { return attributes_.userId(); }
    void setUserId(uint32_t userId) override;
    void setMasterId(uint32_t masterId) override;
    bool lastAccessGranted() override { return (request_.readGranted | request_.writeGranted) != 0; }
    void setLatency(uint64_t ticks) override { request_.latency = ticks; }
    uint64_t getLatency() override { return request_.latency; }

    bool read(uint64_t address, int32_t size, uint8_t* data, bool debug, uint8_t* status) override;
    bool write(uint64_t address, int32_t size, uint8_t* data, bool debug, uint8_t* status) override;
    bool readWithTags(uint64_t address, int32_t size, uint8_t* data, uint8_t* status, uint8_t* tags) override;
    bool writeWithTags(uint64_t address, int32_t size, uint8_t* data, uint8_t* status,
                       uint8_t* tags) override;
    bool readBurst(uint64_t address, uint8_t* data, int32_t size, uint32_t beats, bool debug,
                   uint8_t* status) override;
    bool writeBurst(uint64_t address, uint8_t* data, int32_t size, uint32_t beats, bool debug,
                    uint8_t* status) override;

    const TransactionAttributes& attributes() const { return attributes_; }

private:
    template <typename Access>
    bool access(uint64_t address, int32_t size, uint8_t* data, bool debug, uint8_t* status);
    template <typename Access>
    bool burst(uint64_t address, uint8_t* data, int32_t size, uint32_t beats, bool debug, uint8_t* status);
    template <typename Access>
    bool accessWithTags(uint64_t address, int32_t size, uint8_t* data, uint8_t* status, uint8_t* tags);
    bool writeTagsOnly(uint64_t address, uint8_t* tags);
    // Refuses the prepared access: every beat done, each status byte the
    // abort response, nothing sent; answers false.
    bool refuse(uint8_t* status);

    void setFlag(uint32_t bit, bool on);
    // Gives both stored channels the current record.
    void rekey();
    void clearDebug();
    template <typename Access>
    StoredChannel<Access>& stored();
    template <typename Access>
    ChannelCache<Access>& cache();

    Factory* factory_;
    ChannelBusMaster* bus_;
    RequestRecord request_;
    TransactionAttributes attributes_;
    StoredChannel<AccessRead> storedRead_;
    StoredChannel<AccessWrite> storedWrite_;
};

}  // namespace qfx
