// The virtual streaming bridge: a register window (vsi_registers.h) whose
// every access, every event of its private timer and every DMA block
// between guest memory and the script calls a function of the bridge's
// Python script, whose results become register contents. The interrupt
// leaves through "intr".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bus/master/qfxbusmaster.h"
#include "bus/master/random_context_transaction_generator.h"
#include "bus/protocol/bus_ports.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "debug/core/params.h"
#include "framework/clock/clock_ports.h"
#include "framework/component/component.h"
#include "framework/component/program_end.h"
#include "framework/protocol/signal_port.h"
#include "hostio/bridges/python_script.h"

namespace KPX {

class VSI_Bridge : public loom::Component {
public:
    // The largest DMA block that moves data.
    static constexpr uint32_t kMaxDmaBlock = 1u << 20;

    VSI_Bridge(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params);
    ~VSI_Bridge() override;

    // 4-byte accesses of the register window while the script is ready;
    // other widths read zero and write nothing.
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);

private:
    struct Registers {
        uint32_t irqEnable = 0;
        uint32_t irqStatus = 0;
        uint32_t timerControl = 0;
        uint32_t timerInterval = 0;
        uint32_t timerEvents = 0;
        uint32_t dmaControl = 0;
        uint32_t dmaAddress = 0;
        uint32_t dmaSize = 0;
        uint32_t dmaCount = 0;
        uint32_t dmaIndex = 0;
        std::array<uint32_t, 64> user{};
    };

    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);
    void writeTimerControl(uint32_t value);
    void setInterruptStatus(uint32_t status);
    void updateInterrupt();
    void reportNotReady();

    void buildClocks(uint32_t frequencyMHz);
    // The clock timer's callback: 0, the bridge re-arms a periodic timer itself.
    uint32_t timerEvent();
    // Moves one block; a word the bus refuses ends the block there, and a
    // block read from guest memory is then not handed to the script.
    void moveDmaBlock();
    // Warns of the first refused DMA access since DMA was last enabled.
    void reportDmaFault(uint32_t address, qfx::Tx_Result result);

    Registers registers_;
    bool interruptLevel_ = false;
    bool dmaSizeWarned_ = false;
    bool dmaFaultWarned_ = false;
    PythonScript script_;
    // The script's interpreter ends when the program ends, as by the destructor.
    loom::ProgramEndStep scriptEnd_{[this] { script_.unload(); }};
    uint8_t index_ = 0;
    std::string basename_;
    std::string path_;

    qfx::qfxbusmaster_t qfxbus_m_;
    qfx::Bus qfxbus_s_;
    loom::Signal intr_;
    qfx::Device device_;
    qfx::TransactionMasterControl control_;
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator_;
    loom::TimerControl timerControl_;
    loom::TimerCallbackPort timerCallback_;
    // Not children: destroyed with the bridge, before its ports.
    std::unique_ptr<loom::ComponentBase> masterClock_;
    std::unique_ptr<loom::ComponentBase> divider_;
    std::unique_ptr<loom::ComponentBase> clockTimer_;
};

}  // namespace KPX
