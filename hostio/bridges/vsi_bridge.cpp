/*
 * Serves the guest's register accesses from stored registers and calls to the bridge's Python
 * script. read and write check the script and the access width, then readRegister and
 * writeRegister act on registers_, for some registers letting a script function replace the value.
 * Each change of the interrupt enable or status ends in updateInterrupt, which drives intr from
 * the two. Timer events work on the same registers, so what is written here decides what a later
 * event does.
 */
#include "hostio/bridges/vsi_bridge.h"

#include <cstring>

#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_defaults.h"
#include "hostio/bridges/bridge_children.h"
#include "hostio/bridges/vsi_registers.h"
#include "runtime/text/shown_text.h"

namespace KPX {

namespace {

using namespace vsi_registers;

// Turns a byte offset into a user register number: 0x3FC gives 0xFC / 4 = 63. The caller must have
// checked the range, since a lower offset would wrap around.
uint32_t userIndex(uint32_t offset) {
    return (offset - USER_FIRST) / 4;
}

}  // namespace

// The script is loaded first and the clocks are built last, when the ports and the script that a
// timer event uses are in place.
VSI_Bridge::VSI_Bridge(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params)
    : loom::Component(name, engine) {
    index_ = static_cast<uint8_t>(loom::getPropertyIntOr(params, "vsi_idx", 0));
    basename_ = loom::getPropertyString(params, "vsi_basename", "");
    path_ = loom::getPropertyString(params, "vsi_path", "");
    // The index is part of the script's name: basename "velk_vsi" with index 2 loads "velk_vsi2".
    script_.load(getHierarchicalName(), path_, basename_ + std::to_string(index_),
                 "Python function init() failed. VSI_Bridge constructor failed.");

    attachBusSlave(*this, params, qfxbus_s_, device_);
    attachBusMaster(*this, params, qfxbus_m_, control_);
    publishMasterPort("qfxbus_m", &qfxbus_m_);
    publishSlavePort("qfxbus_s", &qfxbus_s_);
    // The generator that DMA uses comes from control_, so attachBusMaster has to run before this.
    generator_.reset(control_.connector.createRandomContextTransactionGenerator());
    loom::bindBehaviour<&VSI_Bridge::read>(device_.connector.read, this);
    loom::bindBehaviour<&VSI_Bridge::write>(device_.connector.write, this);
    publishMasterPort("intr", &intr_);
    buildClocks(static_cast<uint32_t>(loom::getPropertyIntOr(params, "vsi_freq", 1)));
}

VSI_Bridge::~VSI_Bridge() {
    // Cancelled before the script is unloaded, so that no pending timer event calls into a script
    // that is gone.
    if (clockTimer_ != nullptr) timerControl_.connector.cancel();
    script_.unload();
}

void VSI_Bridge::reportNotReady() {
    const std::string index = std::to_string(index_);
    sendMessage("Accessing VSI" + index + " failed. " + glr::escaped(basename_) + index +
                    ".py may have termined unexpectedly or was not found in " + glr::escaped(path_),
                -2);
}

// Without a ready script every width is aborted and the data is left untouched. Otherwise a width
// other than 4 answers zeros without reaching readRegister, and so without calling the script.
qfx::Tx_Result VSI_Bridge::read(qfx::ReadTransaction tx) {
    if (!script_.ready()) {
        reportNotReady();
        return qfx::Tx_Result::ABORT;
    }
    const uint32_t value =
        tx.getAccessWidth() == 4 ? readRegister(static_cast<uint32_t>(tx.getAddress())) : 0;
    std::memset(tx.getData(), 0, tx.getAccessWidth());
    if (tx.getAccessWidth() == 4) std::memcpy(tx.getData(), &value, 4);
    return qfx::Tx_Result::OK;
}

// Aborts like read when the script is not ready; other widths than 4 are accepted but dropped.
qfx::Tx_Result VSI_Bridge::write(qfx::WriteTransaction tx) {
    if (!script_.ready()) {
        reportNotReady();
        return qfx::Tx_Result::ABORT;
    }
    if (tx.getAccessWidth() == 4) {
        uint32_t value;
        std::memcpy(&value, tx.getData(), 4);
        writeRegister(static_cast<uint32_t>(tx.getAddress()), value);
    }
    return qfx::Tx_Result::OK;
}

uint32_t VSI_Bridge::readRegister(uint32_t offset) {
    Registers& r = registers_;
    switch (offset) {
        case IRQ_ENABLE:
            return r.irqEnable;
        case IRQ_STATUS:
            // The script may change the status, so the interrupt line is brought up to date before
            // the value is answered.
            script_.callInt("rdIRQ", {}, &r.irqStatus);
            updateInterrupt();
            return r.irqStatus;
        case TIMER_CONTROL:
            return r.timerControl;
        case TIMER_INTERVAL:
            return r.timerInterval;
        case TIMER_EVENTS:
            return r.timerEvents;
        case DMA_CONTROL:
            return r.dmaControl;
        case DMA_ADDRESS:
            return r.dmaAddress;
        case DMA_SIZE:
            return r.dmaSize;
        case DMA_COUNT:
            return r.dmaCount;
        case DMA_INDEX:
            return r.dmaIndex;
        // IRQ_SET and IRQ_CLEAR hold nothing of their own and end here too, reading 0.
        default:
            break;
    }
    if (offset >= USER_FIRST && offset < USER_END) {
        uint32_t& user = r.user[userIndex(offset)];
        script_.callInt("rdRegs", {userIndex(offset)}, &user);
        return user;
    }
    return 0;
}

void VSI_Bridge::writeRegister(uint32_t offset, uint32_t value) {
    Registers& r = registers_;
    // Taken from the stored control before the switch changes it, so it tells whether DMA was
    // enabled before this write.
    const bool dmaFrozen = (r.dmaControl & kDmaEnable) != 0;
    switch (offset) {
        case IRQ_ENABLE:
            r.irqEnable = value;
            updateInterrupt();
            return;
        case IRQ_SET:
            // Only the bits written as 1 change: status 0x5 with 0x2 written here becomes 0x7, and
            // 0x5 then written to IRQ_CLEAR leaves 0x2.
            setInterruptStatus(r.irqStatus | value);
            return;
        case IRQ_CLEAR:
            setInterruptStatus(r.irqStatus & ~value);
            return;
        case TIMER_CONTROL:
            writeTimerControl(value);
            return;
        case TIMER_INTERVAL:
            r.timerInterval = value;
            // The result goes back into the stored interval. A running timer is not re-armed here;
            // the new interval counts from the next start or periodic restart.
            script_.callInt("wrTimer", {1, value}, &r.timerInterval);
            return;
        case DMA_CONTROL:
            // Only the step from disabled to enabled restarts at block 0 and allows a new fault
            // warning; writing ENABLE again while it is set keeps the index.
            if ((value & kDmaEnable) != 0 && !dmaFrozen) {
                r.dmaIndex = 0;
                dmaFaultWarned_ = false;
            }
            r.dmaControl = value;
            script_.callInt("wrDMA", {0, value});
            return;
        case DMA_ADDRESS:
            // Address, size and count hold still while DMA is enabled, so the blocks of one run
            // are all placed by the same values.
            if (!dmaFrozen) r.dmaAddress = value;
            return;
        case DMA_SIZE:
            if (!dmaFrozen) r.dmaSize = value;
            return;
        case DMA_COUNT:
            if (!dmaFrozen) r.dmaCount = value;
            return;
        default:
            break;
    }
    if (offset >= USER_FIRST && offset < USER_END) {
        r.user[userIndex(offset)] = value;
        script_.callInt("wrRegs", {userIndex(offset), value});
    }
}

// The status is stored before the call and may be replaced by its result; the line is updated last
// so that it follows the script's final word.
void VSI_Bridge::setInterruptStatus(uint32_t status) {
    registers_.irqStatus = status;
    script_.callInt("wrIRQ", {status}, &registers_.irqStatus);
    updateInterrupt();
}

// Sends intr a value only when the level changes. With enable 0x1, status 0x3 asserts it, and a
// later status 0x1 sends nothing more.
void VSI_Bridge::updateInterrupt() {
    const bool level = (registers_.irqEnable & registers_.irqStatus) != 0;
    if (level == interruptLevel_) return;
    interruptLevel_ = level;
    intr_.connector.setValue(level ? loom::SignalState::Asserted : loom::SignalState::Released);
}

}  // namespace KPX
