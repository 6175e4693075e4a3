// A channel's trigger handshakes: requests on its source and destination
// trigger inputs, their acknowledges, the per-unit decisions of the two
// flow-control modes and the trigger set-up at command start.
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_channel_fibers.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"

namespace ns_uvo_dmac {

using namespace bits;

namespace {

constexpr const char* kNotWaiting =
    "Trig in request will have no effect as model wasn't waiting for a trigger";
constexpr const char* kIncompatible =
    "Trig in request will have no effect as type is incompatible with programmed one";
constexpr const char* kDenied = "DENY-ed SINGLE trigger in because DMA expects BLOCK";

bool isLastRequest(TriggerReqType type) {
    return type == TriggerReqType::LAST_SINGLE || type == TriggerReqType::LAST_BLOCK;
}

bool isSingleRequest(TriggerReqType type) {
    return type == TriggerReqType::SINGLE || type == TriggerReqType::LAST_SINGLE;
}

}  // namespace

std::uint32_t UvoDmacChannel::triggerConfig(bool sourceSide) const {
    return reg(sourceSide ? ChannelReg::CH_SRCTRIGINCFG : ChannelReg::CH_DESTRIGINCFG).value();
}

std::uint32_t UvoDmacChannel::triggerMode(bool sourceSide) const {
    return field(triggerConfig(sourceSide), kTrigInMode, 2);
}

std::uint32_t UvoDmacChannel::triggerType(bool sourceSide) const {
    return field(triggerConfig(sourceSide), kTrigInType, 2);
}

// The block size field plus one: the units of one block.
std::uint32_t UvoDmacChannel::blockSize(bool sourceSide) const {
    // The field is 8 bits wide, so the result runs from 1 to 256. It is never 0, which
    // dmaFlowUnitDone relies on when it takes a remainder by it.
    return field(triggerConfig(sourceSide), kTrigInBlockSize, 8) + 1;
}

bool UvoDmacChannel::usesTrigger(bool sourceSide) const {
    return reg(ChannelReg::CH_CTRL).bit(sourceSide ? kUseSrcTrigIn : kUseDesTrigIn);
}

// An internal trigger counts as a command trigger whatever its mode field says. Such a side is
// acknowledged as soon as triggerRequest lets the command go on, and a software request on it does
// not set the wait again.
bool UvoDmacChannel::usesCommandTrigger(bool sourceSide) const {
    return usesTrigger(sourceSide) &&
           (triggerMode(sourceSide) == kModeCommand || triggerType(sourceSide) == kTypeInternal);
}

// A refusal is only traced. It changes neither the wait nor the accepted type, so the side can
// still take a later request.
void UvoDmacChannel::refuseTrigger(bool sourceSide, const char* text) {
    controller_->traceSources().trig_in_invalid_req.fire(index_, sourceSide, text);
}

// The status bit set here is the one triggerRequest tests, so a side accepts requests only after
// passing through this method. A wait that is already showing is left alone, which makes repeated
// calls harmless.
void UvoDmacChannel::enterTriggerWait(bool sourceSide) {
    const unsigned waitBit = sourceSide ? kStatSrcTrigInWait : kStatDesTrigInWait;
    if (reg(ChannelReg::CH_STATUS).bit(waitBit)) return;
    statusUnit_->set(index_, channelIsSecure(),
                     sourceSide ? UvoDmacStatusUnit::Condition::SrcTrigInWait
                                : UvoDmacStatusUnit::Condition::DesTrigInWait);
}

// Fixes the unit count at which peripheralFlowUnitDone ends the block. With 8 units moved and a
// block size of 4, a BLOCK request ends at 12 and a SINGLE at 9. An internal block ends at the
// count already reached, so once the count has moved on only an exhausted transfer ends it.
void UvoDmacChannel::setBlockEnd(bool sourceSide, TriggerReqType type) {
    const std::uint32_t units = sourceSide ? addressing_.unitsRead : addressing_.unitsWritten;
    std::uint32_t& end = trigger_[slotOf(sourceSide)].blockEnd;
    if (isSingleRequest(type))
        end = units + 1;
    else
        end = triggerType(sourceSide) == kTypeInternal ? units : units + blockSize(sourceSide);
}

// Traces the request, then applies three refusals in order (no wait, wrong origin, SINGLE instead
// of BLOCK) before any state changes. An accepted request stores its type, clears the wait and
// then either starts the command from the source side or resumes the side it belongs to.
void UvoDmacChannel::triggerRequest(bool sourceSide, TriggerReqType type, trig_type_t origin) {
    controller_->traceSources().trig_in_req.fire(index_, type, origin, sourceSide);
    const RegisterHandle& status = reg(ChannelReg::CH_STATUS);
    if (!status.bit(sourceSide ? kStatSrcTrigInWait : kStatDesTrigInWait)) {
        refuseTrigger(sourceSide, kNotWaiting);
        return;
    }
    const std::uint32_t programmed = triggerType(sourceSide);
    // A software-only input takes only software requests, and an internal one takes anything but
    // hardware requests. Requests of internal origin skip this test altogether.
    if (origin != trig_type_t::INTERNAL && ((programmed == kTypeSoftware && origin != trig_type_t::SW_ONLY) ||
                                            (programmed == kTypeInternal && origin == trig_type_t::HW))) {
        refuseTrigger(sourceSide, kIncompatible);
        return;
    }
    const std::uint32_t mode = triggerMode(sourceSide);
    // While a whole block is left, DMA flow wants a block request. With a block size of 4, a
    // SINGLE is refused at 4 units remaining and accepted at 3. LAST_SINGLE is not held back here.
    if (mode == kModeDmaFlow && type == TriggerReqType::SINGLE &&
        (programmed == kTypeInternal || getXCount(sourceSide) >= blockSize(sourceSide))) {
        if (programmed == kTypeHardware) acknowledgeTrigger(sourceSide, TriggerAckType::DENY);
        refuseTrigger(sourceSide, kDenied);
        return;
    }
    // Kept because the units that follow are judged by it: flowUnitDoneIfUsed reads it back after
    // the request itself is gone.
    trigger_[slotOf(sourceSide)].acceptedType = type;
    // This side's wait has to go before the other side's is tested below. When both sides use
    // command triggers, the first request then finds the other still waiting and parks the source,
    // and the second one wakes it.
    statusUnit_->clear(index_, channelIsSecure(),
                       sourceSide ? UvoDmacStatusUnit::Condition::SrcTrigInWait
                                  : UvoDmacStatusUnit::Condition::DesTrigInWait);
    if (sourceSide && usesCommandTrigger(true) && usesCommandTrigger(false)) {
        if (status.bit(kStatDesTrigInWait)) {
            sourceState_ = thread_state_t::WAIT_FOR_TRIGGER;
            return;
        }
        sourceFiber_->wake();
        acknowledgeTrigger(true, TriggerAckType::OKAY);
        return;
    }
    if (!sourceSide && usesCommandTrigger(false)) {
        // A command-mode command runs from its source side.
        if (status.bit(kStatSrcTrigInWait)) {
            sourceState_ = thread_state_t::WAIT_FOR_TRIGGER;
            return;
        }
        acknowledgeTrigger(false, TriggerAckType::OKAY);
        sourceFiber_->wake();
        return;
    }
    // The block end is set before the fiber is woken, so it is in place whenever the side resumes.
    if (mode == kModePeriphFlow) setBlockEnd(sourceSide, type);
    if (sourceSide) {
        sourceFiber_->wake();
        // Reached when the source alone has a command trigger. A flow-controlled request is not
        // answered here but by flowUnitDone, once its units have moved.
        if (usesCommandTrigger(true)) acknowledgeTrigger(true, TriggerAckType::OKAY);
        return;
    }
    // A destination that cannot run yet is marked as waiting for its start instead of being woken.
    // Its accepted type and block end are already stored by then.
    if (!destinationReady()) {
        destinationState_ = thread_state_t::WAIT_FOR_START;
        return;
    }
    destinationFiber_->wake();
}

bool UvoDmacChannel::softwareRequestPending(bool sourceSide) const {
    return reg(ChannelReg::CH_CMD).bit(sourceSide ? kSrcSwTrigInReq : kDesSwTrigInReq);
}

// Software stood in for an internal trigger input: this channel's own
// internal output, if armed, is delivered before the request is cleared.
void UvoDmacChannel::completeSoftwareRequest(bool sourceSide) {
    if (triggerType(sourceSide) == kTypeInternal) triggerRouting_->internalTriggerRequest(index_);
    // softwareRequestPending tests this same bit, so once it is cleared later acknowledges go out
    // through the trigger routing again.
    setCommandBit(sourceSide ? kSrcSwTrigInReq : kDesSwTrigInReq, false);
}

// The pending software bit decides who gets the answer: without it the acknowledge goes to the
// routing, with it the request is completed inside the channel.
void UvoDmacChannel::acknowledgeTrigger(bool sourceSide, TriggerAckType type) {
    if (!softwareRequestPending(sourceSide)) {
        triggerRouting_->acknowledgeTriggerIn(index_, sourceSide, type);
        return;
    }
    // A software request is answered in the channel.
    completeSoftwareRequest(sourceSide);
    // After a last acknowledge no further request is expected, and a command trigger has done its
    // work once the command starts. After other answers the side waits again, which lets software
    // issue its next request.
    if (type == TriggerAckType::LAST_OKAY || usesCommandTrigger(sourceSide)) return;
    enterTriggerWait(sourceSide);
}

// One accepted request governs all units up to the next accepted one, since the type passed on is
// the stored one. In command mode nothing happens.
void UvoDmacChannel::flowUnitDoneIfUsed(bool sourceSide) {
    const std::uint32_t mode = triggerMode(sourceSide);
    if (mode == kModeDmaFlow || mode == kModePeriphFlow)
        flowUnitDone(trigger_[slotOf(sourceSide)].acceptedType, sourceSide);
}

void UvoDmacChannel::flowUnitDone(TriggerReqType type, bool sourceSide) {
    const std::uint32_t mode = triggerMode(sourceSide);
    if (mode == kModeDmaFlow)
        dmaFlowUnitDone(type, sourceSide);
    else if (mode == kModePeriphFlow)
        peripheralFlowUnitDone(type, sourceSide);
}

// Unlike acknowledgeTrigger, this also parks the side in WAIT_FOR_START, and it does so for
// software and routed requests alike.
void UvoDmacChannel::lastFlowAcknowledge(bool sourceSide) {
    if (!softwareRequestPending(sourceSide))
        triggerRouting_->acknowledgeTriggerIn(index_, sourceSide, TriggerAckType::LAST_OKAY);
    else
        completeSoftwareRequest(sourceSide);
    setSideState(sourceSide, thread_state_t::WAIT_FOR_START);
}

// Decides after a unit whether the accepted request is used up. With a block size of 4 and 10
// units in all, a BLOCK request goes on at 6 units, gets OKAY at 8 and the last acknowledge at 10,
// where nothing remains. A single request is used up after one unit.
void UvoDmacChannel::dmaFlowUnitDone(TriggerReqType type, bool sourceSide) {
    const std::uint32_t remaining = getXCount(sourceSide);
    const std::uint32_t units = sourceSide ? addressing_.unitsRead : addressing_.unitsWritten;
    if (!isSingleRequest(type) && units % blockSize(sourceSide) != 0 && remaining != 0) {
        // In the middle of a block only the source state is changed; the destination keeps the
        // state it has.
        if (sourceSide) sourceState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
        return;
    }
    if (remaining == 0) {
        lastFlowAcknowledge(sourceSide);
        return;
    }
    acknowledgeTrigger(sourceSide, TriggerAckType::OKAY);
    setSideState(sourceSide, thread_state_t::WAIT_FOR_TRIGGER);
}

// Here the peripheral sets the length. With a block end of 12, units 9 to 11 return at once and
// unit 12 is acknowledged; a transfer that runs out of units earlier ends the block early.
void UvoDmacChannel::peripheralFlowUnitDone(TriggerReqType type, bool sourceSide) {
    TriggerSideState& state = trigger_[slotOf(sourceSide)];
    const std::uint32_t units = sourceSide ? addressing_.unitsRead : addressing_.unitsWritten;
    const std::uint32_t remaining = getXCount(sourceSide);
    if (units != state.blockEnd && remaining != 0) return;
    // A LAST_ request ends the side even if units remain, and lastAcknowledged records that.
    // Running out of units after another request also gets LAST_OKAY but leaves the flag alone.
    // Neither case waits for a further trigger.
    if (isLastRequest(type)) {
        acknowledgeTrigger(sourceSide, TriggerAckType::LAST_OKAY);
        state.lastAcknowledged = true;
    } else if (remaining == 0) {
        acknowledgeTrigger(sourceSide, TriggerAckType::LAST_OKAY);
    } else {
        acknowledgeTrigger(sourceSide, TriggerAckType::OKAY);
        setSideState(sourceSide, thread_state_t::WAIT_FOR_TRIGGER);
        // A routed acknowledge does not set the wait in this class, so it is set here. After a
        // software request it may already be set, and the call then does nothing.
        enterTriggerWait(sourceSide);
    }
}

void UvoDmacChannel::connectTriggerInput(bool sourceSide) {
    const std::uint32_t config = triggerConfig(sourceSide);
    const std::uint32_t select = field(config, kTrigInSel, 8);
    const std::uint32_t type = triggerType(sourceSide);
    const std::uint32_t mode = triggerMode(sourceSide);
    // Settings that have no orderly outcome in flow control are refused:
    // a "wrap" source, and DMA flow with internal blocks.
    if ((sourceSide && mode != kModeCommand && xType() == transtype_t::WRAP) ||
        (mode == kModeDmaFlow && type == kTypeInternal)) {
        reportError(kErrCfg | kErrCfgConflict);
        return;
    }
    // A software-only input has nothing to connect, so it keeps this value and cannot raise a
    // selection error.
    bool connected = true;
    if (type == kTypeInternal) {
        connected = triggerRouting_->connectInternalTrigger(sourceSide, select, index_);
    } else if (type == kTypeHardware) {
        connected = triggerRouting_->connectTriggerIn(sourceSide, select, index_);
        controller_->traceSources().trig_in_config.fire(select, trig_type_t::HW,
                                                        static_cast<trig_mode_t>(mode), sourceSide,
                                                        blockSize(sourceSide), index_);
    }
    if (!connected) reportError(sourceSide ? kErrSrcTrigInSel : kErrDesTrigInSel);
}

// Connects the trigger output first, then the source input, then the destination input. A
// selection error on one does not keep the others from being tried here.
void UvoDmacChannel::configureTriggers() {
    const RegisterHandle& control = reg(ChannelReg::CH_CTRL);
    const std::uint32_t outConfig = reg(ChannelReg::CH_TRIGOUTCFG).value();
    // The order of the tests matters: connectTriggerOut is called only for an output that is in
    // use and of hardware type, so other settings claim no output and raise no error.
    if (control.bit(kUseTrigOut) && field(outConfig, kTrigOutType, 2) == kTypeHardware &&
        !triggerRouting_->connectTriggerOut(field(outConfig, kTrigOutSel, 6), index_))
        reportError(kErrTrigOutSel);
    for (bool sourceSide : {true, false})
        if (usesTrigger(sourceSide)) connectTriggerInput(sourceSide);
}

}  // namespace ns_uvo_dmac
