// The streaming generator: reads a window of memory sequentially through a
// list of prefetch regions, made on demand in address order and kept until
// the window, the attributes or the write-too option change or memory
// revokes them.
#pragma once

#include <cstdint>
#include <memory>

#include "bus/master/channel_bus_master.h"
#include "bus/master/generator_factory.h"
#include "bus/master/prefetch_region.h"
#include "bus/master/streaming_transaction_generator.h"

namespace qfx {

class StreamingTransactionGeneratorImpl final : public StreamingTransactionGenerator {
public:
    using Factory = TransactionGeneratorFactory<StreamingTransactionGenerator>;

    StreamingTransactionGeneratorImpl(Factory& factory, ChannelBusMaster& bus);
    ~StreamingTransactionGeneratorImpl() override;

    void setLatency(uint64_t ticks) override { latency_ = ticks; }
    uint64_t getLatency() override { return latency_; }
    void setWindow(uint64_t base, uint64_t size) override;
    void seek(uint64_t address) override;
    bool getData(const uint8_t** pointer, uint32_t* count) override;
    void setAttributes(const TransactionAttributes& attributes) override;
    void setReadOnly(bool readOnly) override;

    // What the regions use.
    ChannelBusMaster& bus() const { return *bus_; }
    const TransactionAttributes& attributes() const { return attributes_; }
    bool writeToo() const { return writeToo_ != 0; }

private:
    void dropRegions();

    Factory* factory_;
    ChannelBusMaster* bus_;
    AddressRange window_{1, 0};
    uint64_t position_ = 0;
    std::unique_ptr<PrefetchRegion> first_;
    PrefetchRegion* current_ = nullptr;
    uint64_t latency_ = 0;
    uint8_t writeToo_ = 1;
    TransactionAttributes attributes_;
    // The last getData left the position inside the current region.
    uint8_t continuing_ = 0;
};

}  // namespace qfx
