/*
 * Turns 32-bit bus accesses to a small register window into calls of a Python script's functions.
 * Bus reads and writes go through the register decoder, which calls the script and keeps values in
 * `window_`; debug reads copy from `window_` alone, while debug writes share the decoder and do
 * run the script. Signals take two steps: software first stores an argument register, then
 * accesses the matching signal register, which passes that argument on. Every access answers OK,
 * so failures show only as printed lines and in the data.
 */
#include "hostio/bridges/vio_bridge.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_defaults.h"
#include "hostio/bridges/bridge_children.h"
#include "hostio/bridges/vio_registers.h"
#include "runtime/text/shown_text.h"

namespace KPX {

namespace {

using namespace vio_registers;

// Needs offset >= VALUE_FIRST, or the unsigned subtraction wraps. Offsets inside a word round
// down: VALUE_FIRST + 6 gives index 1.
uint32_t valueIndex(uint32_t offset) {
    return (offset - VALUE_FIRST) / 4;
}

// The number of stored bytes a debug read may serve.
bool servable(uint64_t count) {
    return count == 1 || count == 2 || count == 4 || count == 8;
}

}  // namespace

VIO_Bridge::VIO_Bridge(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params)
    : loom::Component(name, engine) {
    basename_ = loom::getPropertyString(params, "vio_basename", "");
    path_ = loom::getPropertyString(params, "vio_path", "");
    // Runs the script's "init" before the bus callbacks are bound; a module without a callable
    // "init" ends the process here.
    script_.load(getHierarchicalName(), path_, basename_,
                 "Python function init() failed. python_vio_bridge constructor failed.");
    attachBusSlave(*this, params, qfxbus_s_, device_);
    publishSlavePort("qfxbus_s", &qfxbus_s_);
    loom::bindBehaviour<&VIO_Bridge::read>(device_.connector.read, this);
    loom::bindBehaviour<&VIO_Bridge::write>(device_.connector.write, this);
    loom::bindBehaviour<&VIO_Bridge::debugRead>(device_.connector.debugRead, this);
    loom::bindBehaviour<&VIO_Bridge::debugWrite>(device_.connector.debugWrite, this);
}

VIO_Bridge::~VIO_Bridge() {
    // Ends the script while the bridge's other members still exist, as members are destroyed only
    // after this body.
    script_.unload();
}

void VIO_Bridge::reportNotReady() const {
    std::cout << kScriptErrorPrefix << "Accessing VIO failed. " << glr::escaped(basename_)
              << ".py may have terminated unexpectedly or was not found in " << glr::escaped(path_) << '\n'
              << std::flush;
}

qfx::Tx_Result VIO_Bridge::read(qfx::ReadTransaction tx) {
    // Zeroes the answer first, so an access without a ready script, or of a width other than 4,
    // reads as zero.
    std::memset(tx.getData(), 0, tx.getAccessWidth());
    if (!script_.ready()) {
        reportNotReady();
    } else if (tx.getAccessWidth() == 4) {
        const uint32_t value = readRegister(static_cast<uint32_t>(tx.getAddress()));
        std::memcpy(tx.getData(), &value, 4);
    }
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result VIO_Bridge::write(qfx::WriteTransaction tx) {
    if (!script_.ready()) {
        reportNotReady();
    } else if (tx.getAccessWidth() == 4) {
        uint32_t value;
        std::memcpy(&value, tx.getData(), 4);
        writeRegister(static_cast<uint32_t>(tx.getAddress()), value);
    }
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result VIO_Bridge::debugRead(qfx::ReadTransaction tx) {
    const uint64_t offset = tx.getAddress();
    const uint32_t width = tx.getAccessWidth();
    std::memset(tx.getData(), 0, width);
    if (offset >= kWindowSize) return qfx::Tx_Result::OK;
    // Clips a read that crosses the window's end: 8 bytes asked 4 before the end serve 4 and leave
    // the rest zero, while 3 before the end the count is 3, which is refused with a message.
    const uint64_t served = std::min<uint64_t>(width, kWindowSize - offset);
    if (servable(served))
        std::memcpy(tx.getData(), reinterpret_cast<const uint8_t*>(window_.data()) + offset, served);
    else
        std::cout << kScriptErrorPrefix << "Unaligned assess due to VIO boundary.\n" << std::flush;
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result VIO_Bridge::debugWrite(qfx::WriteTransaction tx) {
    const uint64_t offset = tx.getAddress();
    // Unlike a bus write, an access that cannot be served is dropped without a message.
    if (script_.ready() && tx.getAccessWidth() == 4 && offset % 4 == 0 && offset + 4 <= kWindowSize) {
        uint32_t value;
        std::memcpy(&value, tx.getData(), 4);
        writeRegister(static_cast<uint32_t>(offset), value);
    }
    return qfx::Tx_Result::OK;
}

uint32_t VIO_Bridge::readRegister(uint32_t offset) {
    if (offset >= kWindowSize) return 0;
    if (offset >= VALUE_FIRST) {
        const uint32_t index = valueIndex(offset);
        uint32_t& value = window_[VALUE_FIRST / 4 + index];
        // Starts from the stored value because a missing "rdValue" stores nothing: the last value
        // then stands. A call that raises gives -1, kept as 0xFFFFFFFF.
        int32_t result = static_cast<int32_t>(value);
        script_.callSignedInt("rdValue", index, std::nullopt, &result);
        value = static_cast<uint32_t>(result);
        return value;
    }
    switch (offset) {
        case SIGNAL_OUT_ARGUMENT:
            return window_[SIGNAL_OUT_ARGUMENT / 4];
        case SIGNAL_IN_ARGUMENT:
            return window_[SIGNAL_IN_ARGUMENT / 4];
        case SIGNAL_IN:
            script_.callInt("rdSignal", {window_[SIGNAL_IN_ARGUMENT / 4]}, &window_[SIGNAL_IN / 4]);
            return window_[SIGNAL_IN / 4];
        default:
            return 0;
    }
}

void VIO_Bridge::writeRegister(uint32_t offset, uint32_t value) {
    if (offset >= kWindowSize) return;
    if (offset >= VALUE_FIRST) {
        const uint32_t index = valueIndex(offset);
        window_[VALUE_FIRST / 4 + index] = value;
        script_.callSignedInt("wrValue", index, static_cast<int32_t>(value));
        return;
    }
    switch (offset) {
        case SIGNAL_OUT_ARGUMENT:
            window_[SIGNAL_OUT_ARGUMENT / 4] = value;
            return;
        case SIGNAL_OUT:
            // Uses the argument latched by an earlier write. The value itself is not kept in
            // `window_`, so reading this register back does not return it.
            script_.callInt("wrSignal", {window_[SIGNAL_OUT_ARGUMENT / 4], value});
            return;
        case SIGNAL_IN_ARGUMENT:
            window_[SIGNAL_IN_ARGUMENT / 4] = value;
            return;
        default:
            return;
    }
}

}  // namespace KPX
