// The stand-in for the board's audio block: a 4 KiB bus window in which
// every read returns 0 and every write is accepted and ignored, for normal
// and debug accesses alike. Its bus slave "busslave" is published without
// "size", which the stub sets to 4096 whatever the user gives.
#pragma once

#include "bus/protocol/bus_protocols.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "framework/composite/leaf_component.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

loom::ComponentFactory* makeTQB2AudioFactory();

class Component__TQB2_Audio : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TQB2_Audio(const char* qualifiedName, loom::SimulationEngine* engine,
                          const loom::Params& parameters);
    ~Component__TQB2_Audio() override;

private:
    qfx::Tx_Result audio_device_read(qfx::ReadTransaction tx);
    qfx::Tx_Result audio_device_write(qfx::WriteTransaction tx);

    quorix::QEDI* makeDebugAdapter() override;

    QFXBus_45 qfxbus;
    // Not published: only the bus slave calls it.
    QFXDevice_45 device;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
