// The implementation-defined attribution unit ("IDAU"): answers, for any
// address, the record of the attribution region that holds it, read as 32
// bytes through "qfxbus_s"; a 32-byte write replaces part of the table and
// is announced on "invalidate_region". A bus bridge in front of the unit
// serves the bus side; the unit implements the bridge's device calls.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "bus/bridge/bus_bridge.h"
#include "bus/bridge/idau_region.h"
#include "bus/protocol/bus_ports.h"
#include "debug/core/params.h"
#include "debug/core/qedi_parameter_records.h"
#include "framework/component/component.h"
#include "framework/protocol/signal_port.h"

namespace qfx {

template <uint32_t MaxRegions>
class IDAU : public loom::Component {
public:
    // Parameter records: NUM_IDAU_REGION, then five per region.
    static constexpr uint32_t kParameterCount = 1 + 5 * MaxRegions;

    // `parameterRecords` are the factory's kParameterCount records, whose
    // names the unit reads; null takes the names from idauParameterName.
    IDAU(const std::string& instanceName, loom::SimulationEngine* context,
         const quorix::QEDIParameterInfo_t* parameterRecords, const loom::Params& params);
    ~IDAU() override;

    // The device side that the bridge calls.
    Tx_Result readRegionRecord(ReadTransaction tx);
    Tx_Result writeRegionRecord(WriteTransaction tx);
    // The first record that holds `address`; a gap record, appended, when
    // none does.
    IDAURegion& findRegion(uint64_t address);
    // Appends the regions of the parameters (NUM_IDAU_REGION of them, at
    // most MaxRegions).
    void loadRegions(const loom::Params& params);

    const std::deque<IDAURegion>& regions() const { return regions_; }
    QFXBusBridgeImpl& bridge() const { return *bridge_; }

    Bus qfxbus_s{false};
    loom::ValuePort64 invalidate_region;

private:
    QFXBusBridgeImpl* bridge_ = nullptr;  // a child of the unit
    Device device_;
    BusBridgeControl bridgeControl_;
    // Reads hand out pointers to records: a deque keeps them in place as the
    // table grows.
    std::deque<IDAURegion> regions_;
    const quorix::QEDIParameterInfo_t* parameterRecords_;
};

extern template class IDAU<256>;

}  // namespace qfx
