// The virtual I/O bridge: a 272-byte register window whose accesses go to
// the bridge's Python script: two signal registers ("wrSignal",
// "rdSignal") and 64 value registers ("wrValue", "rdValue"). Debug reads
// serve the stored bytes without the script.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bus/protocol/bus_ports.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "debug/core/params.h"
#include "framework/component/component.h"
#include "framework/component/program_end.h"
#include "hostio/bridges/python_script.h"
#include "hostio/bridges/vio_registers.h"

namespace KPX {

class VIO_Bridge : public loom::Component {
public:
    static constexpr uint32_t kWindowSize = vio_registers::WINDOW_END;

    VIO_Bridge(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params);
    ~VIO_Bridge() override;

    // All four answer success.
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    qfx::Tx_Result debugRead(qfx::ReadTransaction tx);
    qfx::Tx_Result debugWrite(qfx::WriteTransaction tx);

private:
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);
    void reportNotReady() const;

    // The window as 32-bit registers: signal-out argument, signal out,
    // signal-in argument, signal in, then the 64 values.
    std::array<uint32_t, kWindowSize / 4> window_{};
    PythonScript script_;
    // The script's interpreter ends when the program ends, as by the destructor.
    loom::ProgramEndStep scriptEnd_{[this] { script_.unload(); }};
    std::string basename_;
    std::string path_;
    qfx::Bus qfxbus_s_;
    qfx::Device device_;
};

}  // namespace KPX
