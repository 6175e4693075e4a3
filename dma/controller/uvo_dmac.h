// The UVO DMA controller component: the register bank, the framework
// component with scheduler access, every port, the bus subcomponents behind
// the bus ports, the configuration record and the boot inputs. Registers are
// reached over `qfxbus_s` and through the debug adapter uvo_dmacQEDI.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/master/random_context_transaction_generator.h"
#include "bus/protocol/bus_ports.h"
#include "debug/core/component_factory.h"
#include "dma/controller/uvo_dmac_config.h"
#include "dma/controller/uvo_dmac_enums.h"
#include "dma/controller/uvo_dmac_register_handle.h"
#include "dma/controller/uvo_dmac_stream_beat.h"
#include "dma/controller/uvo_dmac_word_table.h"
#include "dma/regs/register_bank.h"
#include "framework/clock/clock_ports.h"
#include "framework/clock/frequency_sources.h"
#include "framework/json/address_ranges.h"
#include "framework/protocol/signal_port.h"
#include "framework/schedaccess/component_with_scheduler_access.h"
#include "framework/trace/event_source.h"

class uvo_dmacTraceSources;
class UvoDmacTriggerRouting;

namespace loom {
class ComponentTrace;
}

namespace opal::r0main {
class OpalInstance;
}

namespace ns_uvo_dmac {
class UvoDmacChannel;
class UvoDmacSecConfig;
class UvoDmacSecCtrl;
class BusInterfaceUnit;
class UvoDmacStatusUnit;
}  // namespace ns_uvo_dmac

class uvo_dmac : public UvoDmacRegs, public loom::ComponentWithSchedulerAccess {
public:
    class uvo_dmacQEDI;
    // The values a parameter may take, ascending.
    struct ValueList {
        const uint32_t* first;
        const uint32_t* pastLast;
        const uint32_t* begin() const { return first; }
        const uint32_t* end() const { return pastLast; }
    };
    // One of the bank's per-kind offset tables, e.g. &UvoDmacRegs::offsets_CH_CMD.
    using ChannelOffsets = std::vector<std::uint64_t> UvoDmacRegs::*;

    static constexpr unsigned kChannels = UvoDmacConfig::kMaxChannels;
    static constexpr unsigned kTriggers = UvoDmacConfig::kMaxTriggers;

    // Builds the bank, the ports and the subcomponents and reads the
    // parameters; channels and units come with "init".
    uvo_dmac(const std::string& name, loom::SimulationEngine* context, const loom::Params& params);
    ~uvo_dmac() override;

    // Control behaviours and reset (uvo_dmac_reset.cpp).
    void init();
    // The control behaviour "reset"; the level is not used.
    void controlReset(int level);
    void onResetIn(loom::SignalState state);
    void resetAll();
    void boot();
    void applyAccessFlags(bool securityExtension);
    void updateBuildConfiguration();
    // Appends a line to `message` unless `valid` holds `value`; answers `value`.
    uint32_t checkParameterValue(uint32_t value, const std::string& name, ValueList valid,
                                 std::string& message);
    void parseM1AddressRanges();

    // Register access from the bus and the debugger (uvo_dmac_register_access.cpp).
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    qfx::Tx_Result debugRead(qfx::ReadTransaction tx);
    qfx::Tx_Result debugWrite(qfx::WriteTransaction tx);
    bool isSecurityViolation(bool secure, uint64_t offset) const;
    // To the secure configuration block, once "init" has made it.
    void reportViolation();
    void readRegister(uint64_t offset, uint32_t& value, bool secure, bool privileged, bool debug);
    void writeRegister(uint64_t offset, uint32_t value, bool secure, bool privileged, bool debug);

    // Trigger and stream inputs.
    void onTriggerInRequest(uint32_t input, loom::SignalState state);
    void onTrigOutAck(uint32_t output, loom::SignalState state);
    qfx::Tx_Result onStreamInWrite(uint32_t channel, qfx::WriteTransaction tx);
    // One beat to the beat's channel's stream output; true when delivered.
    bool sendStreamOut(const ns_uvo_dmac::StreamBeat& beat);

    // Output drivers (uvo_dmac_output_drivers.cpp): per channel or port the
    // index and the level, else the level; high is the Set state.
#define DMA_CHANNEL_OUTPUT(driver, port) void driver(unsigned index, bool level);
#define DMA_FILTERED_CHANNEL_OUTPUT(driver, port) void driver(unsigned index, bool level);
#define DMA_SINGLE_OUTPUT(driver, port) void driver(bool level);
#include "dma/controller/uvo_dmac_output_drivers.def"
#undef DMA_SINGLE_OUTPUT
#undef DMA_FILTERED_CHANNEL_OUTPUT
#undef DMA_CHANNEL_OUTPUT
    // The acknowledge of trigger input `input`: the type, then the level.
    void sendTriggerInAck(uint32_t input, bool ack, ns_uvo_dmac::TriggerAckType type);
    void setGpoOutput(unsigned channel, uint32_t value);

    // Channels 0 to count - 1, each known to the security blocks and the
    // trigger routing.
    void createChannels(uint32_t count);

    // Forwarders to the security control block and the trigger routing.
    void checkAllChPaused(bool secure);
    void checkAllChStopped(bool secure);
    void updateChIntrStatus(unsigned channel, bool secure, bool set);
    bool isTriggerInputSecure(uint32_t input) const;
    bool isTriggerOutputSecure(uint32_t output) const;
    bool isTriggerInputConnected(uint32_t input) const;
    bool isTriggerInputPending(uint32_t input) const;
    bool triggerOutputAckLevel(uint32_t output) const;

    // The register of one kind in channel `channel` (below 16): entry
    // `channel` of the kind's offset table, looked up in allRegs.
    ns_uvo_dmac::IRegister& channelRegister(ChannelOffsets kind, unsigned channel) const;
    // The same register as a handle.
    const ns_uvo_dmac::RegisterHandle& channelRegisterHandle(ChannelOffsets kind, unsigned channel) const;
    // The register at `offset`, which must hold one, as a handle.
    const ns_uvo_dmac::RegisterHandle& registerHandle(uint64_t offset) const {
        return handles_.at(offset);
    }

    // The engine units and channels; none before "init".
    ns_uvo_dmac::BusInterfaceUnit* busInterfaceUnit() const {
        return busInterfaceUnit_.get();
    }
    ns_uvo_dmac::UvoDmacStatusUnit* statusUnit() const {
        return statusUnit_.get();
    }
    UvoDmacTriggerRouting* triggerRouting() const {
        return triggerRouting_.get();
    }
    ns_uvo_dmac::UvoDmacSecCtrl* securityControl() const {
        return securityControl_.get();
    }
    ns_uvo_dmac::UvoDmacSecConfig* secureConfiguration() const {
        return secureConfiguration_.get();
    }
    size_t channelCount() const {
        return channels_.size();
    }
    ns_uvo_dmac::UvoDmacChannel& channel(unsigned index) const {
        return *channels_.at(index);
    }

    // What the controller's fibers find their scheduler through.
    loom::SimulationEngine* simulationContext() const {
        return context_;
    }
    const UvoDmacConfig& config() const {
        return config_;
    }
    bool isDisabled() const {
        return disabled_;
    }
    // The controller's clock: a 0 Hz source until a reset finds one on clk_in.
    loom::v1_scheduler::FrequencySource* clock() const {
        return clock_;
    }
    const std::vector<AddressRange>& m1Ranges() const {
        return m1Ranges_;
    }
    qfx::RandomContextTransactionGenerator* m0Generator() const {
        return m0Generator_.get();
    }
    qfx::RandomContextTransactionGenerator* m1Generator() const {
        return m1Generator_.get();
    }
    qfx::RandomContextTransactionGenerator* streamOutGenerator(unsigned channel) const {
        return streamOutGenerators_.at(channel).get();
    }
    uint32_t triggerInRequestType(unsigned input) const {
        return trigInReqTypes_.at(input);
    }
    bool bootEnable() const {
        return bootEnable_;
    }
    uint64_t bootAddress() const {
        return bootAddress_;
    }
    uint32_t bootMemAttr() const {
        return bootMemAttr_;
    }
    uint32_t bootShareAttr() const {
        return bootShareAttr_;
    }
    uvo_dmacQEDI& debugAdapter() const {
        return *qedi_;
    }
    uvo_dmacTraceSources& traceSources() const {
        return *traceSources_;
    }
    // The debug-and-trace instance "component.<hierarchical name>", made by
    // "init"; null before, for a disabled controller and when the
    // simulation has no debug-and-trace interface.
    opal::r0main::OpalInstance* debugInstance() const {
        return debugInstance_.get();
    }

private:
    // The clock of a controller whose clk_in has no clock: every cycle takes
    // no time, and readers of the clock never meet a null source.
    class NoClock : public loom::FrequencySourceWithObservers {
    public:
        ~NoClock() override { retire(); }
        const char* getName() override { return ""; }
        double getFrequency() override { return 0.0; }
        double getFrequencyIfKnown() override { return 0.0; }
        const char* getSourcePath() override { return ""; }
    };

    // The trace source set lives and dies with its controller; both
    // operations are defined beside the set (uvo_dmac_trace_sources.cpp).
    struct TraceSourcesDeleter {
        void operator()(uvo_dmacTraceSources* sources) const;
    };
    using TraceSourcesPointer = std::unique_ptr<uvo_dmacTraceSources, TraceSourcesDeleter>;
    using Generator = std::unique_ptr<qfx::RandomContextTransactionGenerator>;
    static TraceSourcesPointer makeTraceSources();

    // Construction steps (uvo_dmac.cpp).
    void publishPorts();
    void createSubcomponents();
    void bindInputs();
    void bindControlBehaviours();
    void registerDebugAdapter();
    // The instance with the trace registry attached (uvo_dmac_debug_instance.cpp).
    void registerDebugInstance();
    void unregisterDebugInstance();
    // The debug adapter's trace registry, or null.
    loom::ComponentTrace* traceRegistry() const;
    loom::ComponentBase* createBusSlave(loom::ComponentFactory& factory, const std::string& childName,
                                        qfx::Bus& busPort, qfx::Device& devicePort);
    loom::ComponentBase* createBusMaster(loom::ComponentFactory& factory, const std::string& childName,
                                         qfx::Bus& busPort, Generator& generator);

    // Input behaviours that only latch.
    void onTriggerInRequestType(uint32_t input, unsigned int type);
    void onBootEnable(loom::SignalState state);
    void onBootAddress(unsigned long address);
    void onBootMemAttr(unsigned int attributes);
    void onBootShareAttr(unsigned int attributes);

    // The common form of the output drivers; `lastLevel` filters on changes.
    bool outputConnected(loom::Signal& port) const;
    void driveChannelOutput(loom::Signal& port, loom::EventSource<unsigned int, bool>& source, unsigned index,
                            bool level, bool* lastLevel);
    void driveSingleOutput(loom::Signal& port, loom::EventSource<bool>& source, bool level);
    // Before the bank reset of both resets: the user registers that a clear
    // locked become plain storage again.
    void unlockUserRegisters();
    // Both resets: arbitration restarts, every channel stops (a fiber
    // suspended in a bus access finds its command interrupted) and drops its
    // interrupt state.
    void resetChannels();
    // How both resets end: access flags, build configuration, the trigger
    // routing's acknowledges and requests lowered, then the boot start.
    void finishReset();

    std::unique_ptr<uvo_dmacQEDI> qedi_;
    TraceSourcesPointer traceSources_;
    // Goes before the trace sources, which its streams reach.
    std::unique_ptr<opal::r0main::OpalInstance> debugInstance_;

public:
    // Ports, published under these names (array elements as "name[index]").
    qfx::Bus qfxbus_s;
    qfx::Bus qfxbus_m0;
    qfx::Bus qfxbus_m1;
    std::array<qfx::Bus, kChannels> qfxbus_stream_in;
    std::array<qfx::Bus, kChannels> qfxbus_stream_out;
    std::array<loom::Signal, kTriggers> trig_in_req;
    std::array<loom::ValuePort, kTriggers> trig_in_req_type;
    std::array<loom::Signal, kTriggers> trig_in_ack;
    std::array<loom::ValuePort, kTriggers> trig_in_ack_type;
    std::array<loom::Signal, kTriggers> trig_out_req;
    std::array<loom::Signal, kTriggers> trig_out_ack;
    std::array<loom::Signal, kChannels> irq_channel;
    loom::Signal irq_comb_nonsec;
    loom::Signal irq_comb_sec;
    loom::Signal irq_comb_nonsec_err;
    loom::Signal irq_comb_sec_err;
    loom::Signal irq_sec_viol_err;
    std::array<loom::ValuePort, kChannels> gpo_ch;
    loom::Signal allch_stop_req_nonsec;
    loom::Signal allch_stop_req_sec;
    loom::Signal allch_pause_req_nonsec;
    loom::Signal allch_pause_req_sec;
    loom::Signal allch_stop_ack_nonsec;
    loom::Signal allch_stop_ack_sec;
    loom::Signal allch_pause_ack_nonsec;
    loom::Signal allch_pause_ack_sec;
    std::array<loom::Signal, kChannels> ch_enabled;
    std::array<loom::Signal, kChannels> ch_err;
    std::array<loom::Signal, kChannels> ch_stopped;
    std::array<loom::Signal, kChannels> ch_paused;
    std::array<loom::Signal, kChannels> ch_priv;
    std::array<loom::Signal, kChannels> ch_nonsec;
    loom::Signal boot_en;
    loom::ValuePort64 boot_addr;
    loom::ValuePort boot_memattr;
    loom::ValuePort boot_shareattr;
    loom::ClockSignal clk_in;
    loom::Signal reset_in;

private:
    // The device sides of the register slave and of the stream-in slaves.
    qfx::Device registerDevice_;
    std::array<qfx::Device, kChannels> streamInDevices_;

    // Subcomponents (children, owned by the framework base) and the
    // generators of the masters, which go before their masters.
    loom::ComponentBase* registerSlave_ = nullptr;
    loom::ComponentBase* m0Master_ = nullptr;
    loom::ComponentBase* m1Master_ = nullptr;
    std::array<loom::ComponentBase*, kChannels> streamInSlaves_{};
    std::array<loom::ComponentBase*, kChannels> streamOutMasters_{};
    Generator m0Generator_;
    Generator m1Generator_;
    std::array<Generator, kChannels> streamOutGenerators_;

    UvoDmacConfig config_;
    UvoDmacGivenCounts givenCounts_;
    // Register, group and channel of every word of the register window.
    const ns_uvo_dmac::UvoDmacWordTable words_{*this};
    const ns_uvo_dmac::RegisterHandles handles_{*this};
    NoClock noClock_;
    loom::v1_scheduler::FrequencySource* clock_ = &noClock_;
    std::vector<AddressRange> m1Ranges_;
    bool disabled_ = false;
    loom::SimulationEngine* context_;
    // SINGLE (0) until a request type arrives.
    std::array<uint32_t, kTriggers> trigInReqTypes_{};
    bool bootEnable_ = false;
    uint64_t bootAddress_ = 0;
    uint32_t bootMemAttr_ = 0;
    uint32_t bootShareAttr_ = 0;
    // "init" runs once; a second call does nothing.
    bool initialised_ = false;
    // The last level of each channel status output, low at first.
#define DMA_CHANNEL_OUTPUT(driver, port)
#define DMA_FILTERED_CHANNEL_OUTPUT(driver, port) std::array<bool, kChannels> port##Levels_{};
#define DMA_SINGLE_OUTPUT(driver, port)
#include "dma/controller/uvo_dmac_output_drivers.def"
#undef DMA_SINGLE_OUTPUT
#undef DMA_FILTERED_CHANNEL_OUTPUT
#undef DMA_CHANNEL_OUTPUT
    // Destroyed in reverse order: the units, then the channels.
    std::vector<std::unique_ptr<ns_uvo_dmac::UvoDmacChannel>> channels_;
    std::unique_ptr<ns_uvo_dmac::UvoDmacStatusUnit> statusUnit_;
    std::unique_ptr<UvoDmacTriggerRouting> triggerRouting_;
    std::unique_ptr<ns_uvo_dmac::BusInterfaceUnit> busInterfaceUnit_;
    std::unique_ptr<ns_uvo_dmac::UvoDmacSecCtrl> securityControl_;
    std::unique_ptr<ns_uvo_dmac::UvoDmacSecConfig> secureConfiguration_;
};
