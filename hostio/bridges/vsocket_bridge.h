// The virtual socket bridge: guest software writes the guest address of a
// request block into the register of the operation it wants
// (vsocket_registers.h); within that
// write the bridge reads the arguments from guest memory, runs the
// operation on the host socket layer, writes the results back and stores
// the result code in the block's first word.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bus/master/qfxbusmaster.h"
#include "bus/master/transaction_generator.h"
#include "bus/protocol/bus_ports.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "debug/core/params.h"
#include "framework/component/component.h"
#include "hostio/bridges/guest_memory.h"
#include "hostio/bridges/vsocket_registers.h"

namespace KPX {

class VSocketHost;

class VSocketBridge : public loom::Component {
public:
    static constexpr uint32_t kWindowSize = vsocket_registers::kWindowBytes;

    VSocketBridge(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params);
    ~VSocketBridge() override;

    // Reads below 0x40 answer zero; a 4-byte write there runs operation
    // offset / 4 with the written block address. Accesses at 0x40 and
    // beyond fail.
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);

private:
    class Request;

    qfx::qfxbusmaster_t qfxbus_m_;
    qfx::Bus qfxbus_s_;
    qfx::Device device_;
    qfx::TransactionMasterControl control_;
    std::unique_ptr<qfx::TransactionGenerator> generator_;
    std::unique_ptr<GuestMemory> memory_;
    VSocketHost& host_;
};

}  // namespace KPX
