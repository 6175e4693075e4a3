// The attribution labeller: transactions enter at "qfxbus_s", pass its bus
// modifier "qfxbusmodifier" and leave at "qfxbus_m", each with the
// attribution label of its address in the user-flags word (the whole word
// replaced). A route's page that lies in one attribution region is labelled
// once when the route is decided; a page that holds a region boundary gets
// the region intermediary, which cuts every transaction at the boundaries
// and issues the pieces, each with its own label, through "remap_busmaster".
// The regions come from the attribution unit behind "idau" (read through
// "idau_busmaster") and are cached until "idau_invalidate_region" or the
// unit's bus master drops them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bus/channel/bus_master_observer.h"
#include "bus/interconnect/bus_mapper_control.h"
#include "bus/interconnect/remap_transaction_intermediary.h"
#include "bus/master/random_context_transaction_generator.h"
#include "bus/master/transaction_generator.h"
#include "bus/protocol/bus_ports.h"
#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/protection/attribution_region_cache.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__LabellerIdauSecurity : public loom::LeafComponent, private loom::periph::RegionRecordSource {
public:
    static const loom::LeafDescription kLeaf;

    // Drops cached regions from `start` on when the attribution unit's bus
    // master removes a channel.
    class IdauBusObserver : public qfx::BusMasterObserver {
    public:
        explicit IdauBusObserver(Component__LabellerIdauSecurity& owner) : owner_(owner) {}
        void revokeRange(uint64_t first, uint64_t last) override { owner_.invalidateRegions(first, last); }
        void resetCountersChanged(bool, bool, bool) override {}

    private:
        Component__LabellerIdauSecurity& owner_;
    };

    // Splits each transaction of a route whose page holds a region boundary.
    class RemapRegionTrans : public qfx::RemapTransactionIntermediary {
    public:
        explicit RemapRegionTrans(Component__LabellerIdauSecurity& owner) : owner_(owner) {}
        qfx::Tx_Result handleRead(uint64_t address, qfx::RequestRecord* request,
                                  qfx::RemapContextTransactionGenerator* context) override {
            return owner_.handleRegionTransaction(address, *request, *context, true);
        }
        qfx::Tx_Result handleWrite(uint64_t address, qfx::RequestRecord* request,
                                   qfx::RemapContextTransactionGenerator* context) override {
            return owner_.handleRegionTransaction(address, *request, *context, false);
        }

    private:
        Component__LabellerIdauSecurity& owner_;
    };

    Component__LabellerIdauSecurity(const char* qualifiedName, loom::SimulationEngine* engine,
                                    const loom::Params& parameters);
    ~Component__LabellerIdauSecurity() override;

    // The attribution of `address` (see AttributionRegionCache::lookup);
    // returns the secure flag.
    bool lookupRegion(uint64_t address, const qfx::TransactionAttributes& attributes,
                      loom::periph::RegionAnswer& answer);
    // Drops the cached regions from `start` on (the end does not count) and
    // makes the bus modifier decide every route again.
    void invalidateRegions(uint64_t start, uint64_t end);
    // Writes the label of `answer` as the user-flags word of `attributes`.
    void applyUserFlags(qfx::TransactionAttributes& attributes, const loom::periph::RegionAnswer& answer);
    qfx::Tx_Result handleRegionTransaction(uint64_t address, const qfx::RequestRecord& request,
                                           qfx::RemapContextTransactionGenerator& context, bool isRead);

    const loom::periph::AttributionRegionCache& regionCache() const { return cache_; }

private:
    class PieceIssuer;

    unsigned int remap(qfx::RemapRequest& request);
    void invalidateRegionValue(unsigned long value);

    bool connected() override;
    bool readRecord(uint64_t block, const qfx::TransactionAttributes& attributes,
                    qfx::IDAURegion& record) override;

    bool debugging() const { return integerParameter(0) >= 4; }
    void debugMessage(const std::string& text);

    void initAfterChildren() override;
    void terminateOwnPart() override;
    void removeObserver();

    QFXBus_45 qfxbus_s;
    QFXBus_45 qfxbus_m;
    QFXBus_45 idau;
    Value_64_45 idau_invalidate_region;
    qfx::QFXBusMapperControl mapperControl_;
    qfx::TransactionMasterControl idauMasterControl_;
    qfx::TransactionMasterControl remapMasterControl_;

    loom::periph::AttributionRegionCache cache_{*this};
    // Owned by their bus masters.
    qfx::TransactionGenerator* idauGenerator_ = nullptr;
    qfx::RandomContextTransactionGenerator* remapGenerator_ = nullptr;
    std::unique_ptr<IdauBusObserver> observer_;
    std::unique_ptr<RemapRegionTrans> regionTrans_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
