// The bus decoder: routes each request arriving at "qfxbus_s" by address to
// the master port of the range that holds it, with the address moved into
// the range's target window, or to the default port, or to an end point that
// aborts. Each route is narrowed to the part of its 4 KiB page that the same
// mapping serves with the same shift, so a master's later accesses there
// pass the decoder by. The parent builds the map
// through "qfxbus_m_range"; bus-map changes of the slaves travel up as
// changes of the source ranges they show through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/interconnect/aborting_request_endpoint.h"
#include "bus/interconnect/address_map_control.h"
#include "bus/master/legacy_transaction_adapter.h"
#include "bus/protocol/bus_ports.h"
#include "bus/topology/bus_node.h"
#include "framework/component/component.h"
#include "framework/connect/fixed_vector.h"

namespace qfx {

class BusDecoder : public loom::Component {
public:
    // One master port of the decoder, for one range or for the default.
    class BusMapping : public Bus {
    public:
        BusMapping(BusDecoder& decoder, uint64_t start, uint64_t end, uint64_t targetBase,
                   uint64_t targetSize, const std::string& name);

        // What its slave reports, in target addresses.
        void busMapChanged(unsigned long address, unsigned long size);

        BusDecoder* owner;
        Bus* upstream;  // the decoder's slave port
        uint64_t start;
        uint64_t end;  // exclusive
        uint64_t targetBase;
        uint64_t targetSize;  // source addresses wrap modulo it; 0: no wrap
    };

    explicit BusDecoder(const std::string& name, loom::SimulationEngine* context = nullptr);
    ~BusDecoder() override;

    // The control port's behaviours. `top` and `targetTop` are inclusive.
    loom::Port* mapRange(unsigned long base, unsigned long top, unsigned long targetBase,
                         unsigned long targetTop);
    loom::Port* mapDefault();
    // A port this decoder does not hold changes nothing.
    void unmapRange(loom::Port* port);

    // The slave port's request and DVM discovery behaviours.
    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request);
    Tx_Result doWriteAccess(DownstreamRequest<AccessWrite>* request);
    void discoverDownstreamChildDVMNodes(DVM::DownstreamVisitor* visitor);

    // The mapping that serves `address`: the last listed range that holds
    // it, else the default (may be null).
    BusMapping* lookup(uint64_t address) const;

    // Inclusive bounds of the addresses around a request that its route
    // may serve.
    struct RouteSpan {
        uint64_t first;
        uint64_t last;
    };

    // For owners and tests.
    Bus& slavePort() { return slave_; }
    AddressMapControl& controlPortOfMap() { return control_; }
    DecoderBusNode& node() { return node_; }
    // Slots in list order; a slot is null while a walk has removed its mapping.
    std::size_t mappingCount() const { return mappings_.size(); }
    BusMapping* mappingAt(std::size_t position) const { return mappings_[position]; }
    BusMapping* defaultMapping() const { return default_; }

private:
    // Holds the list's walk counter; mappings removed meanwhile are destroyed
    // when the outermost walk ends.
    class Walk {
    public:
        explicit Walk(BusDecoder& decoder) : decoder_(decoder) { decoder_.mappings_.beginWalk(); }
        ~Walk() {
            decoder_.mappings_.endWalk();
            if (decoder_.mappings_.walking()) return;
            std::vector<std::unique_ptr<BusMapping>> retired;
            retired.swap(decoder_.retired_);
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        BusDecoder& decoder_;
    };

    BusMapping* createMapping(uint64_t start, uint64_t end, uint64_t targetBase, uint64_t targetSize,
                              const std::string& name);
    void destroyMapping(BusMapping* mapping);
    // busMapChanged(start, size) upstream when someone listens.
    void announce(uint64_t start, uint64_t size);
    // A range's addresses, when it holds any.
    void announceRange(const BusMapping& mapping);
    // A change of `mapping`'s slave, as the unshadowed source ranges it
    // affects (bus_decoder_map_changes.cpp).
    void translateBusMapChange(BusMapping& mapping, uint64_t address, uint64_t size);
    void answerDiscovery();
    // The steps through every mapping, then the node's name.
    void discoverThroughMappings();
    template <typename Access>
    Tx_Result route(DownstreamRequest<Access>* request, AbortingDownStreamRequestEndpoint<Access>& aborting);
    // As lookup, narrowing span to keep off the ranges listed after the
    // mapping found, which take precedence over it.
    BusMapping* lookup(uint64_t address, RouteSpan& span) const;
    void reportNotAddressRouted();

    DecoderBusNode node_;
    AddressMapControl control_;
    Bus slave_{false};
    // After the slave port: it binds to it.
    LegacyTransactionAdapter adapter_;
    loom::FixedVector<BusMapping*, 4> mappings_;
    BusMapping* default_ = nullptr;
    AbortingDownStreamRequestEndpoint<AccessRead> abortRead_;
    AbortingDownStreamRequestEndpoint<AccessWrite> abortWrite_;
    // Removed during a walk, destroyed after it.
    std::vector<std::unique_ptr<BusMapping>> retired_;
};

}  // namespace qfx
