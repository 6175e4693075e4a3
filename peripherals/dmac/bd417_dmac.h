// The small DMA controller: eight prioritised channels (channel 0 first),
// sixteen peripheral request lines and two bus masters, programmed through a
// 4 KiB register window. The channel engine (dmac_engine.h) moves the data;
// this component arbitrates, runs the engine within its budget (at once, or
// on its clock-timer thread when the budget is spent or a delay is set),
// sends the peripherals their responses and drives the interrupt outputs.
//   0x000..0x034   controller registers      0x100 + 0x20 n   channel n
//   0xFE0..0xFFC   identification (part 0x417, older designer layout)
// Only 32-bit accesses at a multiple of 4; a debugger's access does what the
// bus access does.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bus/master/transaction_generator.h"
#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/control_protocols.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/dmac/dmac_engine.h"
#include "peripherals/timer/word_register_device.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__BD417_DMAC : public loom::LeafComponent, private loom::periph::DmacEngine::ErrorStatus {
public:
    static const loom::LeafDescription kLeaf;
    // The FIFO sizes the engine honours: room for one item of each width
    // (4 + 4 - 1 bytes) up to the channel's storage.
    static constexpr int32_t kMinimumFifoSize = 7;
    static constexpr int32_t kMaximumFifoSize = loom::periph::ChannelFifo::kStorageBytes;

    Component__BD417_DMAC(const char* qualifiedName, loom::SimulationEngine* engine,
                          const loom::Params& parameters);
    ~Component__BD417_DMAC() override;

    uint32_t readRegister(uint32_t offset) override;
    void writeRegister(uint32_t offset, uint32_t value) override;

    const loom::periph::DmacEngine& engine() const { return engine_; }

private:
    // Controller registers.
    uint32_t readControllerRegister(uint32_t offset);
    void writeControllerRegister(uint32_t offset, uint32_t value);
    uint32_t readChannelRegister(loom::periph::DmacChannel& channel, uint32_t offset);
    void writeChannelRegister(loom::periph::DmacChannel& channel, uint32_t offset, uint32_t value);
    void write_configuration(uint32_t value);
    void write_channel_config(loom::periph::DmacChannel& channel, uint32_t value);
    // Bit k of the soft request register for request bit `bit`.
    uint32_t soft_request_bits(uint32_t bit) const;
    void write_soft_requests(uint32_t lines, uint32_t bits);

    // Line k's "request".
    void dma_request(uint32_t k, unsigned int word);
    void set_soft_request(uint32_t k, uint32_t bits);
    void clear_soft_request(uint32_t k, uint32_t bits);
    void send_response(int32_t k, uint32_t word);
    void arbitrate();
    void request_channel(uint32_t c);
    void activate();
    unsigned int timer_signal();
    void suspend_engine();
    void resume_engine();
    uint32_t run_channels(uint32_t budget);
    void send_responses(loom::periph::DmacChannel& channel);
    void clear_line_soft_requests(const loom::periph::DmacChannel& channel);
    void disable_channel(loom::periph::DmacChannel& channel);
    void update_interrupts();
    void init_controller();
    // fifo_size (within the supported range) and generate_clear to every
    // channel.
    void copy_channel_parameters();
    void reset_controller(int level);
    void clear_state();
    void resetInSetValue(loom::SignalState state);

    void raiseChannelError(uint32_t channel) override;

    uint32_t maxTransfer() const;
    uint32_t activateDelay() const;
    // fifo_size within the range the engine honours.
    uint32_t fifoSize() const;

    void initAfterChildren() override;
    void resetAfterChildren(int level) override;
    void terminateOwnPart() override;

    QFXBus_45 qfxbus_s;
    ClockSignal_45 clk_in;
    Signal_45 reset_in;
    QFXBus_45 qfxbus0_m;
    QFXBus_45 qfxbus1_m;
    Signal_45 interr;
    Signal_45 intr;
    Signal_45 inttc;
    std::array<BD417_DMAC_DmaPortProtocol_45, loom::periph::kDmacLineCount> dma_port;
    loom::periph::WordRegisterDevice device{*this, loom::periph::AccessRule::ExactlyFour};
    TimerCallback_45 timer_callback;
    std::array<QFXTransactionMaster_45, 2> transactionMasters_;
    TimerControl_45 timer_control;
    // busslave, busmaster0, busmaster1, timer: the reset of `reset_in`.
    std::array<Builtin__ControlProtocol_45, 4> childControls_;

    loom::periph::DmacEngine engine_{*this};
    std::array<std::unique_ptr<qfx::TransactionGenerator>, 4> ownedGenerators_;
    uint32_t raw_tc = 0;
    uint32_t raw_err = 0;
    uint32_t tc_mask = 0;
    uint32_t err_mask = 0;
    uint32_t dmac_config = 0;
    uint32_t dmac_sync = 0;
    bool engine_busy = true;
    int32_t current_channel = -1;
    // Bit n for each enabled channel n, served in ascending order.
    uint32_t enabled_channels = 0;
    // Last levels sent on inttc, interr and intr.
    std::array<bool, 3> outputLevels_{};
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
