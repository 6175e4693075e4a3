// One channel of the DMA controller: its 36 registers and their hooks, its
// byte FIFO and bus requests, the enable lock on its configuration, its
// build configuration, its world, identity and security selection words, the
// checks made around its bus accesses and its resets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_address_state.h"
#include "dma/controller/uvo_dmac_bus_request.h"
#include "dma/controller/uvo_dmac_byte_fifo.h"
#include "dma/controller/uvo_dmac_config.h"
#include "dma/controller/uvo_dmac_enums.h"
#include "dma/controller/uvo_dmac_register_handle.h"
#include "dma/controller/uvo_dmac_stream_beat.h"
#include "framework/clock/frequency_sources.h"

class uvo_dmac;
class UvoDmacTriggerRouting;

namespace ns_uvo_dmac {

class UvoDmacStatusUnit;
class UvoDmacSecCtrl;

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

    // Whether the channel must not start a bus access now.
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

    std::uint64_t commandGeneration() const { return commandGeneration_; }
    std::uint64_t enableGeneration() const { return enableGeneration_; }

private:
    void installRegisterHooks();
    void setEnabledLocks(bool locked);
    void resetRequests();
    void clearCommandState();
    bool commandInterrupted() const { return commandGeneration_ != enableGeneration_; }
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
    std::array<RegisterHandle, kHeldRegisterCount> registers_{};
    std::vector<IRegister*> registerList_;
    loom::v1_scheduler::FrequencySource* clock_ = nullptr;
    // Set when a side failed on the bus while the other was busy: true for the source.
    std::optional<bool> pendingBusErrorSource_;
    AddressState addressing_;
    bool bootLinkCleared_ = false;
    // By [secure][input]: the trigger masks; by [secure]: the GPO and channel selections.
    std::array<std::array<std::uint32_t, 2>, 2> triggerMasks_{};
    std::array<std::uint32_t, 2> gpoSelects_{};
    std::array<std::uint32_t, 2> channelSelects_{};
    Identity identity_;
    // What CH_GPOREAD0 reads and gpo_ch[n] last received.
    std::uint32_t gpoValue_ = 0;
};

}  // namespace ns_uvo_dmac
