// The channel status unit: sets and clears the status and interrupt bits of
// every channel's CH_STATUS, keeps each channel's interrupt line and its bit
// in the security control block's CHINTRSTATUS0 in step with them, drives
// the error, stopped and paused outputs and traces every change.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dma/controller/uvo_dmac_register_handle.h"

class uvo_dmac;

namespace ns_uvo_dmac {

class UvoDmacStatusUnit {
public:
    // The seven conditions with an interrupt, in pending-flag order.
    enum class Condition : unsigned {
        Done,
        Err,
        Disabled,
        Stopped,
        SrcTrigInWait,
        DesTrigInWait,
        TrigOutAckWait,
    };
    static constexpr unsigned kConditionCount = 7;

    void init(std::uint32_t channels, uvo_dmac& controller);

    void setDone(unsigned n, bool secure) { set(n, secure, Condition::Done); }
    void clearDone(unsigned n, bool secure) { clear(n, secure, Condition::Done); }
    void setErr(unsigned n, bool secure) { set(n, secure, Condition::Err); }
    void clearErr(unsigned n, bool secure) { clear(n, secure, Condition::Err); }
    void setDisabled(unsigned n, bool secure) { set(n, secure, Condition::Disabled); }
    void clearDisabled(unsigned n, bool secure) { clear(n, secure, Condition::Disabled); }
    void setStopped(unsigned n, bool secure) { set(n, secure, Condition::Stopped); }
    void clearStopped(unsigned n, bool secure) { clear(n, secure, Condition::Stopped); }
    void setSrcTrigInWait(unsigned n, bool secure) { set(n, secure, Condition::SrcTrigInWait); }
    void clearSrcTrigInWait(unsigned n, bool secure) { clear(n, secure, Condition::SrcTrigInWait); }
    void setDesTrigInWait(unsigned n, bool secure) { set(n, secure, Condition::DesTrigInWait); }
    void clearDesTrigInWait(unsigned n, bool secure) { clear(n, secure, Condition::DesTrigInWait); }
    void setTrigOutAckWait(unsigned n, bool secure) { set(n, secure, Condition::TrigOutAckWait); }
    void clearTrigOutAckWait(unsigned n, bool secure) { clear(n, secure, Condition::TrigOutAckWait); }
    void setPaused(unsigned n, bool secure);
    void clearPaused(unsigned n);
    void setResumeWait(unsigned n);
    void clearResumeWait(unsigned n);

    void set(unsigned n, bool secure, Condition condition);
    // Clears the condition's status and interrupt bits; the channel's bit in
    // its block's CHINTRSTATUS0 is cleared only when the condition's
    // interrupt was pending, then even while other interrupts of the channel
    // still are.
    void clear(unsigned n, bool secure, Condition condition);
    // For a channel whose CH_STATUS is put back to its reset value: drops its
    // pending interrupts and so its line, and takes its bit out of its
    // block's CHINTRSTATUS0 when one of them was pending.
    void dropInterrupts(unsigned n, bool secure);
    // For the same reset: drives low each of ch_err, ch_stopped and ch_paused
    // whose status bit is set, so the outputs follow CH_STATUS to 0.
    void lowerStatusOutputs(unsigned n);

    // "CHANNEL_IRQ_STATUS" when the nine status bits changed since the last one.
    void publishStatus(unsigned n);
    // The interrupt line follows the pending flags; on a change
    // "CHANNEL_IRQ_CONFIG" and then the line.
    void updateChannelIrq(unsigned n);
    // Controller reset: interrupt bits, enables and pending flags of every channel.
    void clearAll();

    bool irqLevel(unsigned n) const { return channels_.at(n).irqLevel; }

private:
    struct Channel {
        RegisterHandle status;
        RegisterHandle interruptEnable;
        RegisterHandle command;
        RegisterHandle errorInfo;
        std::array<bool, kConditionCount> pending{};
        bool irqLevel = false;
        // The status bits of the last "CHANNEL_IRQ_STATUS".
        std::uint32_t published = 0;
    };

    void driveConditionOutput(unsigned n, Condition condition, bool level);
    void emitErrorInfo(unsigned n);

    uvo_dmac* controller_ = nullptr;
    std::vector<Channel> channels_;
};

}  // namespace ns_uvo_dmac
