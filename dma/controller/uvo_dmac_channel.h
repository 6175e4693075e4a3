// One channel of the DMA controller: its 36 registers and their hooks, its
// byte FIFO and bus requests, the enable lock on its configuration, its
// build configuration, its world, identity and security selection words, the
// checks made around its bus accesses and its resets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_address_state.h"
#include "dma/controller/uvo_dmac_bus_request.h"
#include "dma/controller/uvo_dmac_byte_fifo.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_config.h"
#include "dma/controller/uvo_dmac_enums.h"
#include "dma/controller/uvo_dmac_register_handle.h"
#include "dma/controller/uvo_dmac_sec_ctrl.h"
#include "dma/controller/uvo_dmac_stream_beat.h"
#include "framework/clock/frequency_sources.h"

class uvo_dmac;
class UvoDmacTriggerRouting;

namespace ns_uvo_dmac {

class UvoDmacStatusUnit;
class BusInterfaceUnit;

// The registers a channel holds, in pointer order.
enum class ChannelReg : unsigned {
#define DMA_HELD_REGISTER(kind, feature, enableLocked, clearReset) kind,
#include "dma/controller/uvo_dmac_channel_registers.def"
#undef DMA_HELD_REGISTER
};
inline constexpr unsigned kHeldRegisterCount = 36;

class UvoDmacChannel {
public:
    struct Identity {
        std::uint32_t channelId = 0;
        bool idValid = false;
        bool privileged = false;
    };

    UvoDmacChannel(std::string name, std::uint32_t index, const UvoDmacConfig& config,
                   UvoDmacStatusUnit& statusUnit, UvoDmacTriggerRouting& triggerRouting,
                   UvoDmacSecCtrl& securityControl, uvo_dmac& controller);
    ~UvoDmacChannel();
    UvoDmacChannel(const UvoDmacChannel&) = delete;
    UvoDmacChannel& operator=(const UvoDmacChannel&) = delete;

    const std::string& name() const { return name_; }
    std::uint32_t channelNumber() const { return index_; }
    const RegisterHandle& reg(ChannelReg which) const { return registers_[static_cast<unsigned>(which)]; }
    const std::vector<IRegister*>& registerList() const { return registerList_; }
    ByteFifo& fifo() { return fifo_; }

    // Register hooks.
    void onStatusWrite(std::uint32_t value);
    void onControlWrite(std::uint32_t value);
    std::uint32_t gpoReadValue(std::uint32_t stored) const;

    // ENABLECMD, ch_enabled and the lock on the configuration registers.
    void setEnabled(bool enable);
    // Registers of features the configuration leaves out ignore every write.
    void lockAbsentFeatures();
    void setBuildConfiguration();
    // The controller's clock, for the channel's clock-cycle waits.
    void setClock(loom::v1_scheduler::FrequencySource* clock) { clock_ = clock; }
    loom::v1_scheduler::FrequencySource* clock() const { return clock_; }

    bool isEnabled() const;
    bool isDisabled() const { return !isEnabled(); }
    bool isStopped() const;
    bool isPaused() const;
    thread_state_t sourceState() const { return sourceState_; }
    thread_state_t destinationState() const { return destinationState_; }
    void setSideState(bool sourceSide, thread_state_t state);
    // WAIT_FOR_START or WAIT_FOR_TRIGGER. Inline: the fibers ask it for
    // every unit they move.
    bool sideIdle(bool sourceSide) const {
        const thread_state_t state = sourceSide ? sourceState_ : destinationState_;
        return state == thread_state_t::WAIT_FOR_START || state == thread_state_t::WAIT_FOR_TRIGGER;
    }
    // Whether a side must not leave its idle state yet: the channel waits
    // for the side's trigger input (for the source also for a command
    // trigger of the destination) or for its trigger-out acknowledge.
    bool heldByTriggerWait(bool sourceSide) const;
    // Secure when the security extension is present and bit n of SCFG_CHSEC0 is clear.
    bool channelIsSecure() const;
    bool usesInternalTriggerIn(bool sourceSide) const;
    bool usesInternalTriggerOut() const;

    // Security selection words.
    void setTriggerMask(bool secure, bool input, std::uint32_t value);
    std::uint32_t triggerMask(bool secure, bool input) const;
    bool triggerMasked(bool input, std::uint32_t port) const;
    void setGpoSelect(bool secure, std::uint32_t value);
    std::uint32_t gpoSelect(bool secure) const;
    void setChannelSelect(bool secure, std::uint32_t value);
    std::uint32_t channelSelect(bool secure) const;

    // World, identity and privilege (uvo_dmac_channel_checks.cpp).
    void setChannelIdentity(std::uint32_t channelId, bool idValid, bool privileged);
    Identity getChannelIdentity() const { return identity_; }
    void setChannelSecurity(bool secure);
    void setChannelPrivilege(bool privileged);

    // Bus request attributes.
    void prepareTransferAttributes();
    void prepareLinkAttributes();
    const ChannelBusRequest& sourceRequest() const { return sourceRequest_; }
    const ChannelBusRequest& destinationRequest() const { return destinationRequest_; }
    const ChannelBusRequest& linkRequest() const { return linkRequest_; }

    // Whether the channel must not start a bus access now: a disabled
    // channel (a stop that found both sides idle, a reset) moves nothing.
    bool stopTest() const;
    // The result of a side's bus access; false when the side must stop.
    bool busResultCheck(bool isSource, bool ok);
    // A bus error of a side that failed while the other side was busy; its
    // report waits until both sides are idle.
    std::optional<bool> pendingBusError() const { return pendingBusErrorSource_; }

    void driveGpo();
    void driveGpoUnconditionally();
    void clearGpo();

    void resetTransferState();
    void resetOnControllerReset();
    // The four user registers take writes again (both controller resets).
    void unlockUserRegisters();
    std::uint64_t popWord(std::uint32_t length);
    void resetChannelRegisters();
    void clearChannel();

    // Address generation (uvo_dmac_channel_addressing.cpp); a side is true
    // for the source.
    std::uint32_t transferUnitBytes() const;
    transtype_t xType() const;
    transtype_t yType() const;
    autoreload_t reloadType() const;
    std::uint64_t getAddress(bool sourceSide) const;
    void setAddress(bool sourceSide, std::uint64_t address);
    std::uint32_t getXCount(bool sourceSide) const;
    void setXCount(bool sourceSide, std::uint32_t count);
    // The side's half of CH_YSIZE: the lines still to move.
    std::uint32_t lineCount(bool sourceSide) const;
    // A side's half of a register split by side.
    std::uint32_t sideHalf(ChannelReg which, bool sourceSide) const;
    bool templateInUse(bool sourceSide) const;
    std::uint32_t advanceTemplate(bool sourceSide);
    void advanceAddress(bool sourceSide);
    void completeUnit(bool sourceSide);
    void nextLine(bool sourceSide);
    // Unit-aligned start addresses, then the start values and line bases.
    void captureStartValues();
    void takeReloadSnapshot();
    void restoreReloadSnapshot();
    bool reloadPending() const;
    void checkConfiguration();
    bool destinationReady() const;
    bool sourceOnLastUnit() const;
    AddressState& addressing() { return addressing_; }
    const AddressState& addressing() const { return addressing_; }

    // Commands (uvo_dmac_channel_commands.cpp).
    struct CommandEdges {
        bool enable = false;
        bool clear = false;
        bool resume = false;
        bool disable = false;
        bool stop = false;
        bool pause = false;
    };
    void onCommandWrite(std::uint32_t value);
    void processCommands(const CommandEdges& edges);
    void resumeCommand();
    void startCommand();
    // True when the command must not run.
    bool prepareCommand();
    void pauseChannel(bool resumeEdge);
    void resumeChannel();
    void interruptSide(bool sourceSide);
    void destinationFinished();
    void triggerOutAcknowledged();
    void softwareTriggerOutAck();
    void commandDone();
    void startAutoreload();
    // What became of a stream input beat.
    enum class BeatOutcome { Stored, Ignored, Rejected, Refused };
    BeatOutcome acceptStreamInBeat(const StreamBeat& beat);

    // Transfer steps (uvo_dmac_channel_steps.cpp), run by the fibers.
    void sourceStep();
    void destinationStep();
    // The trigger handling's outcome of a request on a side: `finished` when
    // the request was answered LAST_OKAY.
    void triggerInRequestOutcome(bool sourceSide, bool finished);

    // Triggers (uvo_dmac_channel_triggers.cpp); origin as trig_type_t.
    void triggerRequest(bool sourceSide, TriggerReqType type, trig_type_t origin);
    void sourceTriggerRequest(TriggerReqType type, trig_type_t origin) { triggerRequest(true, type, origin); }
    void destinationTriggerRequest(TriggerReqType type, trig_type_t origin) {
        triggerRequest(false, type, origin);
    }
    void acknowledgeTrigger(bool sourceSide, TriggerAckType type);
    bool usesCommandTrigger(bool sourceSide) const;
    void configureTriggers();

    // Command linking (uvo_dmac_channel_link.cpp).
    void commandLinkSourceStep();
    bool readCommandLinkHeader();
    bool readCommandLinkWord(std::uint64_t address);
    void applyCommandLinkWords();
    void loadLinkedRegister(unsigned headerBit, std::uint32_t word);
    bool linkActive() const { return link_.active; }

    // The fibers (uvo_dmac_channel_fibers.h).
    class SourceTxnFiber;
    class DestinationTxnFiber;
    SourceTxnFiber& sourceFiber() const { return *sourceFiber_; }
    DestinationTxnFiber& destinationFiber() const { return *destinationFiber_; }
    void wakeSide(bool sourceSide);
    // One cycle of the controller's clock on the calling fiber.
    void waitClockCycle(bool sourceSide);

    // The run of the command that wakes of the fibers belong to; advanced
    // whenever the channel is enabled or disabled or a pause takes hold.
    std::uint64_t commandRun() const { return commandRun_; }
    std::uint64_t commandGeneration() const { return commandGeneration_; }
    std::uint64_t enableGeneration() const { return enableGeneration_; }

private:
    struct LinkState {
        bool active = false;
        // A header has been read; pendingHeader holds its bits not yet applied.
        bool headerRead = false;
        std::uint64_t address = 0;
        std::uint32_t pendingHeader = 0;
        std::uint32_t wordsToRead = 0;
    };
    struct TriggerSideState {
        TriggerReqType acceptedType = TriggerReqType::SINGLE;
        std::uint32_t blockEnd = 0;
        bool lastAcknowledged = false;
    };
    // What a failed destination write rolls back.
    struct DestinationUnitMark {
        std::uint64_t address;
        std::uint32_t xCount;
        std::uint32_t templatePosition;
        std::uint32_t unitsWritten;
        std::uint32_t fillUnits;
    };

    void installRegisterHooks();
    void createFibers();
    void resetCommandWorkingState();
    bool pendingWorkAfterDone() const;
    void setCommandBit(unsigned bit, bool on);
    void reportError(std::uint32_t errorInfoBits);
    void traceCommand(const char* text);
    void traceSideState(bool sourceSide, const char* text);
    void traceTransfer(const ChannelBusRequest& request);
    void traceChannelConfiguration();
    // Transfer steps.
    void finishSide(bool sourceSide);
    void triggerOutCompletion();
    void sourceNoTransactionsLeft();
    bool sourceTransferUnit(std::uint32_t unit);
    void countSourceUnit();
    bool destinationTransferUnit(std::uint32_t unit, bool fillUnit);
    void destinationAfterStreamUnit();
    void rollBack(const DestinationUnitMark& mark);
    bool isFillUnit() const;
    bool yFillTest() const;
    std::uint64_t writeData(bool fillUnit, std::uint32_t size);
    void packStreamOut(std::uint64_t data, std::uint32_t size, bool lastBeat);
    void sendStreamOutBeat();
    void flowUnitDoneIfUsed(bool sourceSide);
    // Side decisions (uvo_dmac_channel_side_decisions.cpp).
    void sourceStateAfterUnit();
    void destinationStateAfterUnit();
    void sourceLineEnd();
    void destinationLineEnd();
    void finishFromDestination(thread_state_t entryState);
    // Triggers.
    std::uint32_t triggerConfig(bool sourceSide) const;
    std::uint32_t triggerMode(bool sourceSide) const;
    std::uint32_t triggerType(bool sourceSide) const;
    std::uint32_t blockSize(bool sourceSide) const;
    bool usesTrigger(bool sourceSide) const;
    void refuseTrigger(bool sourceSide, const char* text);
    void setBlockEnd(bool sourceSide, TriggerReqType type);
    void flowUnitDone(TriggerReqType type, bool sourceSide);
    void dmaFlowUnitDone(TriggerReqType type, bool sourceSide);
    void peripheralFlowUnitDone(TriggerReqType type, bool sourceSide);
    void lastFlowAcknowledge(bool sourceSide);
    bool softwareRequestPending(bool sourceSide) const;
    void completeSoftwareRequest(bool sourceSide);
    void enterTriggerWait(bool sourceSide);
    void connectTriggerInput(bool sourceSide);
    // Command linking.
    std::uint64_t linkAddress() const;
    bool linkRead(std::uint64_t address, const char* failureText);
    void setEnabledLocks(bool locked);
    void resetRequests();
    void resetStreamBeats();
    void clearCommandState();
    bool commandInterrupted() const { return commandGeneration_ != enableGeneration_; }
    // Wakes sent before now no longer count (commandRun).
    void dropPendingWakes() { ++commandRun_; }
    std::uint32_t gpoDriveValue() const;
    std::uint32_t templateSize(bool sourceSide) const;
    // A side's XADDRINC or YADDRSTRIDE half in bytes.
    std::int64_t stepBytes(ChannelReg which, bool sourceSide) const;
    bool usesFlowControl(bool sourceSide) const;
    bool configurationConflicts() const;
    void setGpo(std::uint32_t value);
    void fillRequestAttributes(ChannelBusRequest& request, std::uint32_t transferConfig, bool nonSecure,
                               bool privileged);

    std::string name_;
    std::uint32_t index_;
    ByteFifo fifo_;
    const UvoDmacConfig* config_;
    UvoDmacStatusUnit* statusUnit_;
    UvoDmacTriggerRouting* triggerRouting_;
    UvoDmacSecCtrl* securityControl_;
    uvo_dmac* controller_;
    ChannelBusRequest sourceRequest_;
    ChannelBusRequest destinationRequest_;
    ChannelBusRequest linkRequest_;
    StreamBeat streamOutBeat_;
    StreamBeat streamInBeat_;
    thread_state_t sourceState_ = thread_state_t::WAIT_FOR_START;
    thread_state_t destinationState_ = thread_state_t::WAIT_FOR_START;
    std::uint64_t commandGeneration_ = 0;
    std::uint64_t enableGeneration_ = 0;
    std::uint64_t commandRun_ = 0;
    std::array<RegisterHandle, kHeldRegisterCount> registers_{};
    std::vector<IRegister*> registerList_;
    loom::v1_scheduler::FrequencySource* clock_ = nullptr;
    // Set when a side failed on the bus while the other was busy: true for the source.
    std::optional<bool> pendingBusErrorSource_;
    bool streamOut_ = false;
    LinkState link_;
    // By side: index 0 the destination, 1 the source.
    std::array<TriggerSideState, 2> trigger_{};
    std::unique_ptr<SourceTxnFiber> sourceFiber_;
    std::unique_ptr<DestinationTxnFiber> destinationFiber_;
    AddressState addressing_;
    bool bootLinkCleared_ = false;
    // By [secure][input]: the trigger masks; by [secure]: the GPO and channel selections.
    std::array<std::array<std::uint32_t, 2>, 2> triggerMasks_{};
    std::array<std::uint32_t, 2> gpoSelects_{};
    std::array<std::uint32_t, 2> channelSelects_{};
    Identity identity_;
    // What CH_GPOREAD0 reads and gpo_ch[n] last received.
    std::uint32_t gpoValue_ = 0;
    // SCFG_CHSEC0, which has no read hook: bit n clear makes channel n secure.
    RegisterHandle channelSecurity_;
};

// What the steps ask for every unit, defined here for every file of the
// channel to inline.
inline bool UvoDmacChannel::isEnabled() const {
    return reg(ChannelReg::CH_CMD).bit(bits::kEnableCmd);
}

inline bool UvoDmacChannel::channelIsSecure() const {
    return config_->SECEXT_PRESENT && !channelSecurity_.bit(index_);
}

inline bool UvoDmacChannel::stopTest() const {
    constexpr std::uint32_t kHeldByCommand = bits::bit(bits::kPauseCmd) | bits::bit(bits::kStopCmd);
    const std::uint32_t status = reg(ChannelReg::CH_STATUS).value();
    const bool donePause =
        reg(ChannelReg::CH_CTRL).bit(bits::kDonePauseEn) && (status & bits::bit(bits::kStatDone)) != 0;
    return isDisabled() || (reg(ChannelReg::CH_CMD).value() & kHeldByCommand) != 0 || donePause ||
           (status & bits::bit(bits::kStatErr)) != 0 ||
           securityControl_->holdsAllChannels(channelIsSecure()) || commandInterrupted() ||
           pendingBusErrorSource_.has_value();
}

inline std::uint32_t UvoDmacChannel::transferUnitBytes() const {
    return 1u << bits::field(reg(ChannelReg::CH_CTRL).value(), bits::kTranSize, 3);
}

inline transtype_t UvoDmacChannel::xType() const {
    return static_cast<transtype_t>(bits::field(reg(ChannelReg::CH_CTRL).value(), bits::kXType, 3));
}

inline transtype_t UvoDmacChannel::yType() const {
    return static_cast<transtype_t>(bits::field(reg(ChannelReg::CH_CTRL).value(), bits::kYType, 3));
}

inline std::uint32_t UvoDmacChannel::sideHalf(ChannelReg which, bool sourceSide) const {
    return bits::halfOf(reg(which).value(), sourceSide);
}

inline std::uint64_t UvoDmacChannel::getAddress(bool sourceSide) const {
    const RegisterHandle& low = reg(sourceSide ? ChannelReg::CH_SRCADDR : ChannelReg::CH_DESADDR);
    const RegisterHandle& high = reg(sourceSide ? ChannelReg::CH_SRCADDRHI : ChannelReg::CH_DESADDRHI);
    return std::uint64_t{high.value()} << 32 | low.value();
}

inline std::uint32_t UvoDmacChannel::getXCount(bool sourceSide) const {
    return sideHalf(ChannelReg::CH_XSIZEHI, sourceSide) << 16 | sideHalf(ChannelReg::CH_XSIZE, sourceSide);
}

inline std::uint32_t UvoDmacChannel::lineCount(bool sourceSide) const {
    return sideHalf(ChannelReg::CH_YSIZE, sourceSide);
}

}  // namespace ns_uvo_dmac
