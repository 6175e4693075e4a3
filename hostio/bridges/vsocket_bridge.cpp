/*
 * Exposes the host socket layer to the guest as a small register window on a bus slave port. The
 * offset of a 4-byte write selects the operation and its value is the request block's guest
 * address, reached through the bridge's own bus master port. The host side is shared by the whole
 * process, so bridges have handles and the external-bind setting in common.
 */
#include "hostio/bridges/vsocket_bridge.h"

#include <algorithm>
#include <cstring>

#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_defaults.h"
#include "hostio/bridges/bridge_children.h"
#include "hostio/bridges/vsocket_host.h"
#include "hostio/bridges/vsocket_request.h"

namespace KPX {

VSocketBridge::VSocketBridge(const std::string& name, loom::SimulationEngine* engine,
                             const loom::Params& params)
    : loom::Component(name, engine), host_(VSocketHost::shared()) {
    attachBusSlave(*this, params, qfxbus_s_, device_);
    attachBusMaster(*this, params, qfxbus_m_, control_);
    publishMasterPort("qfxbus_m", &qfxbus_m_);
    publishSlavePort("qfxbus_s", &qfxbus_s_);
    // The generator comes from the connector attached above and the guest memory is built on it,
    // so this order must stay.
    generator_.reset(control_.connector.createTransactionGenerator());
    memory_ = std::make_unique<GuestMemory>(*generator_);
    loom::bindBehaviour<&VSocketBridge::read>(device_.connector.read, this);
    loom::bindBehaviour<&VSocketBridge::write>(device_.connector.write, this);
    host_.setExternalBind(loom::getPropertyBoolOr(params, "external_bind", false));
    host_.attachBridge();
}

VSocketBridge::~VSocketBridge() {
    host_.detachBridge();
}

qfx::Tx_Result VSocketBridge::read(qfx::ReadTransaction tx) {
    if (tx.getAddress() >= kWindowSize) return qfx::Tx_Result::ABORT;
    std::fill_n(tx.getData(), tx.getAccessWidth(), 0);
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result VSocketBridge::write(qfx::WriteTransaction tx) {
    if (tx.getAddress() >= kWindowSize) return qfx::Tx_Result::ABORT;
    if (tx.getAccessWidth() == 4) {
        uint32_t block;
        std::memcpy(&block, tx.getData(), 4);
        // Offset 0x14 gives operation 5, CONNECT.
        return runVSocketRequest(*memory_, host_, static_cast<uint32_t>(tx.getAddress() / 4), block);
    }
    return qfx::Tx_Result::OK;
}

}  // namespace KPX
